// The two sources of contacts. The address book of the 2005 devices is, on
// this platform, the user's vCard files: a folder of .vcf files (one or
// many cards each, as address-book synchronisers keep them, one level of
// sub-folders included) or one exported .vcf file. The older devices read
// the contacts database (contacts/contact_records.h).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "contacts/contact_records.h"
#include "contacts/vcard.h"
#include "platform/dialog.h"

namespace ruvex {

// Where the address book is: $RUVEX_CONTACTS, else the setting "Contacts"
// (a text value of the settings key), else $XDG_DATA_HOME/contacts
// (~/.local/share/contacts).
std::string AddressBookLocation();

// Bounds on what is read, so that no address book costs without bound.
inline constexpr size_t kMaxVCardFileBytes = 16u << 20;
inline constexpr size_t kMaxAddressBookBytes = 256u << 20;
inline constexpr size_t kMaxAddressBookFiles = 100000;

// Cuts a vCard text into at most `parts` runs, each cut at the start of a
// line that begins a card (a line "BEGIN:VCARD", letters in any case, not
// folded), so that the runs read one after the other give the cards of the
// whole text.
std::vector<std::string_view> CardRuns(std::string_view text, size_t parts);

// Reads every card of the address book; false when there is none at the
// location. Files that are not regular, unreadable or over the size bound
// are skipped and named in `skipped`.
bool ReadAddressBook(const std::string& location, std::vector<VCard>& cards, std::vector<std::string>& skipped);

// The address-book source: false (the list untouched) when there is no
// address book; else the list holds one to three rows per contact with tags.
bool ReadAddressBookContacts(Dialog* dialog);
// The contacts-database source, with its two error messages.
bool ReadDatabaseContacts(Dialog* dialog);

}  // namespace ruvex

namespace ruvex {

// The records of the contacts database for these cards: names, company,
// note (UTF-16, or with `narrowNotes` 8-bit text in the device's code page)
// and the address parts.
std::vector<ContactRecord> ContactRecordsOf(const std::vector<VCard>& cards, bool narrowNotes);

}  // namespace ruvex
