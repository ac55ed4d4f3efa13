// Filling a contact list from the vCard address book or from the contacts
// database.
#include "contacts/contact_sources.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "contacts/contact_files.h"
#include "contacts/contact_lists.h"
#include "contacts/contact_records.h"
#include "contacts/station_tags.h"
#include "platform/ascii_text.h"
#include "platform/registry.h"
#include "platform/text_services.h"
#include "shell/settings.h"
#include "texts/texts.h"

namespace ruvex {
namespace {

namespace fs = std::filesystem;

bool IsVCardFile(const fs::path& path) {
  const std::string ext = LowerAscii(path.extension().string());
  return ext == ".vcf" || ext == ".vcard";
}

// The .vcf files of a folder and of its sub-folders one level down, sorted
// by path; links to folders are not followed.
std::vector<fs::path> VCardFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (it.depth() >= 1) it.disable_recursion_pending();
    if (it->is_regular_file(ec) && IsVCardFile(it->path())) files.push_back(it->path());
    if (files.size() >= kMaxAddressBookFiles) break;
  }
  std::sort(files.begin(), files.end());
  return files;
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
  std::vector<fs::path> files;
  if (fs::is_directory(location, ec))
    files = VCardFiles(location);
  else
    files.push_back(location);
  size_t total = 0;
  std::vector<uint8_t> bytes;
  for (const fs::path& file : files) {
    if (total >= kMaxAddressBookBytes || ReadContactFile(file.string(), kMaxVCardFileBytes, bytes) != ContactFileResult::Ok) {
      skipped.push_back(file.string());
      continue;
    }
    total += bytes.size();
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
