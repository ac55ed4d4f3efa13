// The contact lists: list view 1002 of the contacts dialog and the hidden
// list 1002 of the main dialog, whose rows pair a contact and one of its
// addresses with the station texts of its tags. Without a main dialog (the
// command line) the main list is a list of rows kept here.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "contacts/contact_entry.h"
#include "platform/dialog.h"

namespace ruvex {

inline constexpr int kContactList = 1002;
inline constexpr int kContactColumns = 4;

struct ContactsState {
  // Per column +1 or -1; +1 whenever the columns are recreated.
  std::array<int, kContactColumns> contactSortSign{1, 1, 1, 1};
  // The main list while there is no main dialog.
  std::vector<std::shared_ptr<ContactEntry>> headlessRows;
};
extern ContactsState contactsState;
void ResetContacts();

// The address parts a contact has, in the order rows join them.
struct ContactAddressParts {
  std::array<WideText, 4> business, home;
  std::array<WideText, 2> other;
  WideText common;
};

// The list 1002 of `dialog`; nullptr names the main list (the main
// dialog's, or the rows kept here without one).
class ContactList {
 public:
  explicit ContactList(Dialog* dialog);
  int Count() const;
  const ContactEntry* Entry(int row) const;
  std::shared_ptr<ContactEntry> SharedEntry(int row) const;
  // Puts the rows above the list's rows, each as if inserted at the top in
  // the batch's order (so the last one ends first).
  void InsertAtTop(const std::vector<std::shared_ptr<ContactEntry>>& batch);
  // Deletes every row and recreates the four columns.
  void Clear();
  // Stable sort by CompareContactEntries on one column.
  void SortByColumn(int column);
  // Stable sort by each row's sortRank.
  void SortByRank();
  ListView* view() const { return view_; }

 private:
  ListView* view_ = nullptr;
  bool headless_ = false;
};

// The image of a row of that kind: house, office building, blank.
int ContactRowImage(int32_t kind);

void ClearContactLists(Dialog* dialog);
// Zero to three rows for one contact, added to `batch` in the order they go
// to the top of the list: business, other, then the entry itself as the
// home row (it is dropped when it has no station text).
void AddContactRows(std::vector<std::shared_ptr<ContactEntry>>& batch, std::shared_ptr<ContactEntry> entry,
                    const WideText& businessText, const WideText& otherText, const ContactAddressParts& parts);
// Flips the sign of the kind column, then orders the list as stable sorts
// by kind, first name and last name, in that order, would.
void SortContactList(Dialog* dialog);
int CompareContactEntries(const ContactEntry& a, const ContactEntry& b, int column);

// A new row with the sort keys (StringSortKey) of its last and first name,
// made where the row was made, so that a large list is sorted without
// making keys on one thread.
struct KeyedContactRow {
  std::shared_ptr<ContactEntry> entry;
  std::string lastKey, firstKey;
};
// Fills the list of `dialog`, emptied by ClearContactLists, with `rows` (in
// the order AddContactRows gives them, contact after contact), ordered and
// with the signs that inserting them and calling SortContactList once per
// contact of `contacts` would leave.
void PutSortedContactRows(Dialog* dialog, std::vector<KeyedContactRow>& rows, size_t contacts);
// Fills the list from the address book (object-model source on the 2005
// devices, the contacts database on the others).
void ReadContacts(Dialog* dialog);
// ReadContacts, then the hint of text 41 when the list is empty.
void LoadContacts(Dialog* dialog);

// Every entry's station cache back to "not yet computed" (after a network load).
void ResetContactStations();

}  // namespace ruvex
