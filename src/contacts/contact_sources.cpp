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
#include <thread>

#include "contacts/contact_lists.h"
#include "contacts/contact_records.h"
#include "contacts/station_tags.h"
#include "platform/ascii_text.h"
#include "platform/file_store.h"
#include "platform/registry.h"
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
// itself) and its name.
struct BookFile {
  std::string folder;
  std::string name;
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
      files.push_back({folder, std::string(name)});
      room = files.size() < kMaxAddressBookFiles;
    }
  }
  ::closedir(dir);
  return room;
}

// One file's reading, done side by side with others: not read (the files
// parsed so far had reached the byte bound), read and parsed, or failed.
struct FileReading {
  enum class State { NotRead, Parsed, Failed } state = State::NotRead;
  size_t bytes = 0;
  std::vector<VCard> cards;
};

// Reads and parses files [begin, end) of the folder. `parsedBytes` counts
// what all readers parsed, so that together they hold no more than the
// byte bound and one file per reader.
void ReadBookFiles(int top, const std::vector<BookFile>& files, size_t begin, size_t end,
                   std::atomic<size_t>& parsedBytes, std::vector<FileReading>& readings) {
  std::vector<uint8_t> bytes;
  std::string openFolder;
  int folderFd = top;
  for (size_t i = begin; i < end; ++i) {
    if (parsedBytes.load(std::memory_order_relaxed) >= kMaxAddressBookBytes) continue;
    const BookFile& file = files[i];
    if (file.folder != openFolder) {
      if (folderFd != top && folderFd >= 0) ::close(folderFd);
      openFolder = file.folder;
      folderFd = openFolder.empty() ? top : ::openat(top, openFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    FileReading& reading = readings[i];
    if (ReadHostFileAt(folderFd, file.name.c_str(), bytes, kMaxVCardFileBytes) != FileResult::Ok) {
      reading.state = FileReading::State::Failed;
      continue;
    }
    parsedBytes.fetch_add(bytes.size(), std::memory_order_relaxed);
    reading.bytes = bytes.size();
    ParseVCards(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), reading.cards);
    reading.state = FileReading::State::Parsed;
  }
  if (folderFd != top && folderFd >= 0) ::close(folderFd);
}

// Reads the files of an address-book folder, in path order, each opened
// relative to its open folder; a folder that cannot be opened reads
// nothing. A large book is read by a few threads side by side, each a run
// of the files; then the files are taken in order, with the byte bound
// applied as one reader in that order would (a file a thread left unread
// because of the others' bytes is read then, if the bound allows it).
void ReadBookFolder(const std::string& location, std::vector<VCard>& cards, std::vector<std::string>& skipped) {
  const int top = ::open(location.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (top < 0) return;
  std::vector<BookFile> files;
  ListBookFolder(top, std::string(), files);
  std::sort(files.begin(), files.end(), PathOrder);

  std::vector<FileReading> readings(files.size());
  std::atomic<size_t> parsedBytes{0};
  constexpr size_t kFilesPerReader = 256;
  const size_t readers = std::clamp<size_t>(files.size() / kFilesPerReader, 1,
                                            std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4));
  std::vector<std::function<void()>> jobs;
  for (size_t r = 0; r < readers; ++r) {
    const size_t begin = files.size() * r / readers, end = files.size() * (r + 1) / readers;
    jobs.push_back([&, begin, end] { ReadBookFiles(top, files, begin, end, parsedBytes, readings); });
  }
  RunSideBySide(jobs);

  size_t total = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    FileReading& reading = readings[i];
    if (total < kMaxAddressBookBytes && reading.state == FileReading::State::NotRead) {
      std::atomic<size_t> none{0};
      ReadBookFiles(top, files, i, i + 1, none, readings);
    }
    if (total >= kMaxAddressBookBytes || reading.state != FileReading::State::Parsed) {
      fs::path path = fs::path(location);
      if (!files[i].folder.empty()) path /= files[i].folder;
      skipped.push_back((path / files[i].name).string());
      continue;
    }
    total += reading.bytes;
    cards.insert(cards.end(), std::make_move_iterator(reading.cards.begin()), std::make_move_iterator(reading.cards.end()));
    reading.cards = {};
  }
  ::close(top);
}

ContactAddressParts PartsOf(const VCard& card) {
  ContactAddressParts parts;
  parts.home = card.home;
  parts.business = card.business;
  parts.other = {card.other[0], card.other[2]};  // street and city
  return parts;
}

}  // namespace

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
  std::error_code ec;
  if (location.empty() || !fs::exists(location, ec)) return false;
  if (fs::is_directory(location, ec)) {
    ReadBookFolder(location, cards, skipped);
    return true;
  }
  std::vector<uint8_t> bytes;
  if (ReadHostFile(location, bytes, kMaxVCardFileBytes) != FileResult::Ok) {
    skipped.push_back(location);
  } else {
    ParseVCards(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), cards);
  }
  return true;
}

bool ReadAddressBookContacts(Dialog* dialog) {
  std::vector<VCard> cards;
  std::vector<std::string> skipped;
  if (!ReadAddressBook(AddressBookLocation(), cards, skipped)) return false;
  ClearContactLists(dialog);
  std::vector<std::shared_ptr<ContactEntry>> batch;
  for (const VCard& card : cards) {
    auto entry = std::make_shared<ContactEntry>();
    entry->firstName = card.firstName;
    entry->lastName = card.lastName;
    // The company only when both names are empty; a card without N then
    // still has its formatted name.
    if (entry->firstName.empty() && entry->lastName.empty())
      entry->lastName = !card.company.empty() ? card.company : !card.fullName.empty() ? card.fullName : u"No Name";
    WideText businessText, otherText;
    ParseStationTags(card.note, businessText, otherText, *entry);
    AddContactRows(batch, std::move(entry), businessText, otherText, PartsOf(card));
  }
  ContactList(dialog).InsertAtTop(batch);
  // The list is sorted after every contact. Each sort orders the rows fully
  // by last name, first name and kind, and rows equal in all three keep
  // their order, so the only trace of the earlier sorts is the sign of the
  // kind column: one sort after setting that sign gives the same rows.
  if (!cards.empty()) {
    if (cards.size() % 2 == 0) contactsState.contactSortSign[0] = -contactsState.contactSortSign[0];
    SortContactList(dialog);
  }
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
