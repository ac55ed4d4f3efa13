// Filling a contact list from the vCard address book or from the contacts
// database.
#include "contacts/contact_sources.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "contacts/contact_lists.h"
#include "contacts/contact_records.h"
#include "contacts/station_tags.h"
#include "platform/ascii_text.h"
#include "platform/file_store.h"
#include "platform/registry.h"
#include "platform/string_compare.h"
#include "platform/text_services.h"
#include "platform/worker_pool.h"
#include "shell/settings.h"
#include "texts/texts.h"

namespace ruvex {
namespace {

namespace fs = std::filesystem;

// A name with the extension .vcf or .vcard, in any case; a name that only
// starts with its dot has no extension.
bool IsVCardName(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string ext = LowerAscii(name.substr(dot));
  return ext == ".vcf" || ext == ".vcard";
}

// A .vcf file of the address-book folder: its sub-folder ("" for the folder
// itself), its name, and whether the name is a link.
struct BookFile {
  std::string folder;
  std::string name;
  bool link = false;  // a link to a regular file
};

// The order of the files' whole paths: element by element, so that a file
// of the folder itself compares its name with a sub-folder's name.
bool PathOrder(const BookFile& a, const BookFile& b) {
  const std::string_view x[2] = {a.folder.empty() ? a.name : a.folder, a.name};
  const std::string_view y[2] = {b.folder.empty() ? b.name : b.folder, b.name};
  return std::lexicographical_compare(x, x + (a.folder.empty() ? 1 : 2), y, y + (b.folder.empty() ? 1 : 2));
}

// Adds the .vcf files of the open folder `fd` (regular files, links to them
// included) to `files` as files of `folder`; in the address-book folder
// itself (`folder` empty) it also lists each sub-folder, but follows no link
// to a folder. Entries are typed from the listing, with a stat only where
// it does not tell. False when the file limit is reached.
bool ListBookFolder(int fd, const std::string& folder, std::vector<BookFile>& files) {
  const int own = ::dup(fd);
  DIR* dir = own >= 0 ? ::fdopendir(own) : nullptr;
  if (!dir) {
    if (own >= 0) ::close(own);
    return true;  // an unreadable folder lists nothing
  }
  bool room = true;
  while (room) {
    const dirent* entry = ::readdir(dir);
    if (!entry) break;
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = entry->d_type;
    struct stat st {};
    if (type == DT_UNKNOWN) {
      if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (type == DT_DIR) {
      if (!folder.empty()) continue;
      const int sub = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) continue;
      room = ListBookFolder(sub, std::string(name), files);
      ::close(sub);
      continue;
    }
    bool regular = type == DT_REG;
    if (type == DT_LNK) regular = ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
    if (regular && IsVCardName(name)) {
      files.push_back({folder, std::string(name), type == DT_LNK});
      room = files.size() < kMaxAddressBookFiles;
    }
  }
  ::closedir(dir);
  return room;
}

// What one piece of the address book gives: a file of a folder book, or a
// run of whole cards of one exported file. With `keepCards` its cards;
// otherwise the contact rows they make, with their sort keys, and how many
// cards there were.
struct BookPiece {
  enum class State { NotRead, Parsed, Failed } state = State::NotRead;
  size_t bytes = 0;
  size_t cardCount = 0;
  std::vector<VCard> cards;
  std::vector<KeyedContactRow> rows;
};

// The work of one reader thread: its buffers and its collator, reused from
// piece to piece.
struct PieceReader {
  bool keepCards = false;
  std::vector<uint8_t> bytes;
  std::vector<VCard> cards;
  std::vector<std::shared_ptr<ContactEntry>> made;
  SortKeyMaker keys;

  explicit PieceReader(bool keep) : keepCards(keep) {}
  void Digest(std::string_view text, BookPiece& piece);
};

// The card's addresses as a contact's address parts, moved out of it.
ContactAddressParts PartsOf(VCard& card) {
  ContactAddressParts parts;
  parts.home = std::move(card.home);
  parts.business = std::move(card.business);
  parts.other = {std::move(card.other[0]), std::move(card.other[2])};  // street and city
  return parts;
}

// Parses a piece's text and keeps its cards, or turns each card into its
// rows: the contact's names (the company, else the formatted name, else
// "No Name" when both names are empty), the note's tags and the addresses.
void PieceReader::Digest(std::string_view text, BookPiece& piece) {
  std::vector<VCard>& parsed = keepCards ? piece.cards : cards;
  parsed.clear();
  ParseVCards(text, parsed);
  piece.cardCount = parsed.size();
  piece.state = BookPiece::State::Parsed;
  if (keepCards) return;
  for (VCard& card : parsed) {
    auto entry = std::make_shared<ContactEntry>();
    entry->firstName = std::move(card.firstName);
    entry->lastName = std::move(card.lastName);
    // The company only when both names are empty; a card without N then
    // still has its formatted name.
    if (entry->firstName.empty() && entry->lastName.empty())
      entry->lastName = !card.company.empty() ? card.company : !card.fullName.empty() ? card.fullName : u"No Name";
    WideText businessText, otherText;
    ParseStationTags(card.note, businessText, otherText, *entry);
    made.clear();
    AddContactRows(made, std::move(entry), businessText, otherText, PartsOf(card));
    if (made.empty()) continue;
    std::string lastKey = keys.Key(made[0]->lastName), firstKey = keys.Key(made[0]->firstName);
    for (size_t k = 0; k + 1 < made.size(); ++k) piece.rows.push_back({std::move(made[k]), lastKey, firstKey});
    piece.rows.push_back({std::move(made.back()), std::move(lastKey), std::move(firstKey)});
  }
  parsed.clear();
}

// How many threads read `units` pieces: one per `unitsPerReader`, at most
// one per usable core, and at most kMaxReaders, leaving a large machine's
// other cores to the rest of its work.
size_t ReaderCount(size_t units, size_t unitsPerReader) {
  constexpr size_t kMaxReaders = 8;
  const size_t cores = std::clamp<size_t>(UsableCores(), 1, kMaxReaders);
  return std::clamp<size_t>(units / unitsPerReader, 1, cores);
}

// How the address book is read: its cards kept, or turned into rows; and
// a job to run on a thread of its own meanwhile (or none).
struct BookRead {
  bool keepCards = false;
  std::function<void()> alongside;
};

// Runs `read(reader, first, end)` over [0, count) on `readers` threads,
// each claiming the next run of `block` items when done with its last, so
// that a thread held up (the machine busy, a slow file) delays no other;
// and the job alongside on one more.
void ReadSideBySide(size_t count, size_t readers, size_t block, BookRead& how,
                    const std::function<void(PieceReader&, size_t, size_t)>& read) {
  std::atomic<size_t> next{0};
  const bool keepCards = how.keepCards;
  std::vector<std::function<void()>> jobs;
  // The job alongside first: jobs start in order, and a reader that starts
  // late still takes its share of the blocks, while a late job alongside
  // would run after all the reading.
  if (how.alongside) {
    jobs.push_back(std::move(how.alongside));
    how.alongside = nullptr;
  }
  for (size_t r = 0; r < readers; ++r) {
    jobs.push_back([&] {
      PieceReader reader(keepCards);
      for (;;) {
        const size_t first = next.fetch_add(block, std::memory_order_relaxed);
        if (first >= count) return;
        read(reader, first, std::min(count, first + block));
      }
    });
  }
  if (jobs.size() == 1) {
    jobs[0]();
  } else {
    RunSideBySide(jobs);
  }
}

// The folder book's open folders: the book's own, and one sub-folder at a
// time, opened relative to it.
class FolderCursor {
 public:
  explicit FolderCursor(int top) : top_(top), fd_(top) {}
  ~FolderCursor() {
    if (fd_ != top_ && fd_ >= 0) ::close(fd_);
  }
  int Open(const std::string& folder) {
    if (folder != name_) {
      if (fd_ != top_ && fd_ >= 0) ::close(fd_);
      name_ = folder;
      fd_ = folder.empty() ? top_ : ::openat(top_, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    return fd_;
  }

 private:
  int top_, fd_;
  std::string name_;
};

// Reads and digests one file of the folder book.
void ReadBookFile(FolderCursor& folders, const BookFile& file, PieceReader& reader, BookPiece& piece) {
  if (ReadListedFileAt(folders.Open(file.folder), file.name.c_str(), file.link, reader.bytes, kMaxVCardFileBytes) !=
      FileResult::Ok) {
    piece.state = BookPiece::State::Failed;
    return;
  }
  piece.bytes = reader.bytes.size();
  reader.Digest(std::string_view(reinterpret_cast<const char*>(reader.bytes.data()), reader.bytes.size()), piece);
}

// Reads the files of an address-book folder, in path order, each opened
// relative to its open folder; a folder that cannot be opened reads
// nothing. A large book is read by a few threads side by side; then the
// files are taken in order, with the byte bound applied as one reader in
// that order would: the threads skip files once what they read together
// reaches the bound, and a file skipped so is read then if the bound
// still allows it.
void ReadBookFolder(const std::string& location, BookRead& how, std::vector<BookPiece>& pieces,
                    std::vector<std::string>& skipped) {
  const int top = ::open(location.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (top < 0) return;
  std::vector<BookFile> files;
  ListBookFolder(top, std::string(), files);
  std::sort(files.begin(), files.end(), PathOrder);

  std::vector<BookPiece> read(files.size());
  std::atomic<size_t> readBytes{0};
  constexpr size_t kFilesPerReader = 256, kFilesPerClaim = 32;
  ReadSideBySide(files.size(), ReaderCount(files.size(), kFilesPerReader), kFilesPerClaim, how,
                 [&](PieceReader& reader, size_t first, size_t end) {
                   FolderCursor folders(top);
                   for (size_t i = first; i < end; ++i) {
                     if (readBytes.load(std::memory_order_relaxed) >= kMaxAddressBookBytes) continue;
                     ReadBookFile(folders, files[i], reader, read[i]);
                     readBytes.fetch_add(read[i].bytes, std::memory_order_relaxed);
                   }
                 });

  size_t total = 0;
  std::unique_ptr<PieceReader> late;
  for (size_t i = 0; i < files.size(); ++i) {
    BookPiece& piece = read[i];
    if (total < kMaxAddressBookBytes && piece.state == BookPiece::State::NotRead) {
      if (!late) late = std::make_unique<PieceReader>(how.keepCards);
      FolderCursor folders(top);
      ReadBookFile(folders, files[i], *late, piece);
    }
    if (total >= kMaxAddressBookBytes || piece.state != BookPiece::State::Parsed) {
      fs::path path = fs::path(location);
      if (!files[i].folder.empty()) path /= files[i].folder;
      skipped.push_back((path / files[i].name).string());
      continue;
    }
    total += piece.bytes;
    pieces.push_back(std::move(piece));
  }
  ::close(top);
}

// Whether a card begins at `at`, the start of a line: a line of exactly
// "BEGIN:VCARD" (letters in any case) whose next line is no fold of it.
// There the reader ends any open card and starts one, whatever came
// before, so that the text on either side reads as it reads in the whole.
bool CardBeginsAt(std::string_view text, size_t at) {
  static constexpr std::string_view kBegin = "begin:vcard";
  if (text.size() - at < kBegin.size()) return false;
  for (size_t i = 0; i < kBegin.size(); ++i) {
    const char c = text[at + i];
    if (kBegin[i] == ':' ? c != ':' : (c | 0x20) != kBegin[i]) return false;
  }
  size_t end = at + kBegin.size();
  if (end < text.size() && text[end] == '\r') ++end;
  if (end >= text.size() || text[end] != '\n') return false;
  ++end;
  return end >= text.size() || (text[end] != ' ' && text[end] != '\t');
}


// Reads one exported file; a large one is parsed by a few threads side by
// side, each a run of its cards.
void ReadBookFile(const std::string& location, BookRead& how, std::vector<BookPiece>& pieces,
                  std::vector<std::string>& skipped) {
  std::vector<uint8_t> bytes;
  if (ReadHostFile(location, bytes, kMaxVCardFileBytes) != FileResult::Ok) {
    skipped.push_back(location);
    return;
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  constexpr size_t kBytesPerReader = 64u << 10;
  const std::vector<std::string_view> runs = CardRuns(text, ReaderCount(text.size(), kBytesPerReader));
  std::vector<BookPiece> parsed(runs.size());
  ReadSideBySide(runs.size(), runs.size(), 1, how, [&](PieceReader& reader, size_t first, size_t end) {
    for (size_t i = first; i < end; ++i) reader.Digest(runs[i], parsed[i]);
  });
  for (BookPiece& piece : parsed) pieces.push_back(std::move(piece));
}

bool BookExists(const std::string& location) {
  std::error_code ec;
  return !location.empty() && fs::exists(location, ec);
}

// The pieces of the address book at `location`, in order (nothing when it
// is gone); the job alongside has run when it returns.
void ReadBookPieces(const std::string& location, BookRead how, std::vector<BookPiece>& pieces,
                    std::vector<std::string>& skipped) {
  std::error_code ec;
  if (fs::is_directory(location, ec))
    ReadBookFolder(location, how, pieces, skipped);
  else
    ReadBookFile(location, how, pieces, skipped);
  if (how.alongside) how.alongside();  // the book had nothing to read side by side
}

// The entries of the list of `dialog` and of the main list.
std::vector<std::shared_ptr<ContactEntry>> ListedEntries(Dialog* dialog) {
  std::vector<std::shared_ptr<ContactEntry>> entries;
  auto take = [&entries](Dialog* owner) {
    ContactList list(owner);
    for (int row = 0; row < list.Count(); ++row) entries.push_back(list.SharedEntry(row));
  };
  if (dialog) take(dialog);
  take(nullptr);
  return entries;
}

}  // namespace

std::vector<std::string_view> CardRuns(std::string_view text, size_t parts) {
  std::vector<std::string_view> runs;
  size_t begin = 0;
  for (size_t k = 1; k < parts; ++k) {
    // The first line start past `begin` at or after the k-th share, then
    // line after line until a card begins there.
    size_t at = std::max(begin + 1, text.size() * k / parts);
    auto nextLine = [&] {
      at = text.find('\n', at);
      if (at != std::string_view::npos) ++at;
    };
    if (text[at - 1] != '\n') nextLine();
    while (at != std::string_view::npos && at < text.size() && !CardBeginsAt(text, at)) nextLine();
    if (at == std::string_view::npos || at >= text.size()) break;
    runs.push_back(text.substr(begin, at - begin));
    begin = at;
  }
  runs.push_back(text.substr(begin));
  return runs;
}

std::string AddressBookLocation() {
  if (const char* env = std::getenv("RUVEX_CONTACTS"); env && *env) return env;
  RegistryKey key;
  if (OpenOrCreateKey(kSettingsKey, key) == RegistryResult::Ok) {
    WideText location;
    if (QueryTextValue(key, u"Contacts", 1024, location) == RegistryResult::Ok && !location.empty())
      return ToUtf8(location);
  }
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return std::string(data) + "/contacts";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/contacts";
  return {};
}

bool ReadAddressBook(const std::string& location, std::vector<VCard>& cards, std::vector<std::string>& skipped) {
  std::vector<BookPiece> pieces;
  if (!BookExists(location)) return false;
  ReadBookPieces(location, {true, nullptr}, pieces, skipped);
  for (BookPiece& piece : pieces)
    cards.insert(cards.end(), std::make_move_iterator(piece.cards.begin()), std::make_move_iterator(piece.cards.end()));
  return true;
}

// The rows are made, and their names' sort keys, where the cards are read;
// the list is sorted after every contact, which PutSortedContactRows does
// at once. The rows of the last load are let go on a thread of their own
// while the book is read (freeing thousands of entries made on other
// threads is slow).
bool ReadAddressBookContacts(Dialog* dialog) {
  const std::string location = AddressBookLocation();
  if (!BookExists(location)) return false;
  auto old = std::make_shared<std::vector<std::shared_ptr<ContactEntry>>>(ListedEntries(dialog));
  ClearContactLists(dialog);
  std::vector<BookPiece> pieces;
  std::vector<std::string> skipped;
  ReadBookPieces(location, {false, [old] { old->clear(); }}, pieces, skipped);
  size_t contacts = 0, rowCount = 0;
  for (const BookPiece& piece : pieces) {
    contacts += piece.cardCount;
    rowCount += piece.rows.size();
  }
  std::vector<KeyedContactRow> rows;
  rows.reserve(rowCount);
  for (BookPiece& piece : pieces)
    rows.insert(rows.end(), std::make_move_iterator(piece.rows.begin()), std::make_move_iterator(piece.rows.end()));
  PutSortedContactRows(dialog, rows, contacts);
  return true;
}

bool ReadDatabaseContacts(Dialog* dialog) {
  RecordReader reader;
  bool headerGood = false;
  if (!OpenContactRecords(reader, headerGood)) return false;
  char message[96];
  if (!headerGood) {
    std::snprintf(message, sizeof message, "VRAI ERROR Compare %u %u", unsigned(kErrorInvalidData), 0u);
    ShowError(0, FromUtf8(message), u"");
    return false;
  }
  ClearContactLists(dialog);
  std::vector<std::shared_ptr<ContactEntry>> batch;
  ContactRecord record;
  while (NextContactRecord(reader, record)) {
    namespace p = contact_property;
    auto entry = std::make_shared<ContactEntry>();
    entry->lastName = u"No Name";
    WideText businessText, otherText;
    ContactAddressParts parts;
    for (const ContactProperty& property : record.properties) {
      const uint32_t id = property.id;
      if (id == p::kFirstName) {
        entry->firstName = PropertyText(property.value);
      } else if (id == p::kLastName) {
        entry->lastName = PropertyText(property.value);
      } else if (id == p::kCompany) {
        if (entry->lastName == u"No Name") entry->lastName = PropertyText(property.value);
      } else if (id == p::kNote) {
        const WideText tagged = NoteTagText(property.value);
        if (!tagged.empty()) ParseStationTags(tagged, businessText, otherText, *entry);
      } else if (id == p::kCommon) {
        parts.common = PropertyText(property.value);
      } else {
        for (int k = 0; k < 4; ++k) {
          if (id == p::kBusiness[k]) parts.business[size_t(k)] = PropertyText(property.value);
          if (id == p::kHome[k]) parts.home[size_t(k)] = PropertyText(property.value);
          if (k < 2 && id == p::kOther[k]) parts.other[size_t(k)] = PropertyText(property.value);
        }
      }
    }
    AddContactRows(batch, std::move(entry), businessText, otherText, parts);
  }
  ContactList(dialog).InsertAtTop(batch);
  if (reader.error != 0) {
    std::snprintf(message, sizeof message, "ERROR CeReadRecordPropsEx %u %u", unsigned(reader.error),
                  unsigned(reader.lastObjectId));
    ShowError(0, FromUtf8(message), u"");
  }
  SortContactList(dialog);
  return true;
}

}  // namespace ruvex

namespace ruvex {

std::vector<ContactRecord> ContactRecordsOf(const std::vector<VCard>& cards, bool narrowNotes) {
  namespace p = contact_property;
  std::vector<ContactRecord> records;
  records.reserve(cards.size());
  uint32_t objectId = 0;
  for (const VCard& card : cards) {
    ContactRecord record;
    record.objectId = ++objectId;
    auto add = [&](uint32_t id, const WideText& text) {
      if (!text.empty()) record.properties.push_back({id, PropertyBytes(text)});
    };
    add(p::kFirstName, card.firstName);
    add(p::kLastName, card.lastName);
    add(p::kCompany, card.company);
    if (!card.note.empty()) {
      if (narrowNotes) {
        std::string narrow = WideToAnsi(card.note);
        record.properties.push_back({p::kNote, std::vector<uint8_t>(narrow.begin(), narrow.end())});
      } else {
        add(p::kNote, card.note);
      }
    }
    for (int k = 0; k < 4; ++k) {
      add(p::kHome[k], card.home[size_t(k)]);
      add(p::kBusiness[k], card.business[size_t(k)]);
    }
    add(p::kOther[0], card.other[0]);
    add(p::kOther[1], card.other[2]);
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace ruvex
