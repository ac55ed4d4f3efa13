// Contact rows, their order, and the choice of the address book's source.
#include "contacts/contact_lists.h"

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_map>

#include "contacts/contact_sources.h"
#include "platform/controls.h"
#include "platform/device.h"
#include "platform/string_compare.h"
#include "platform/ui_loop.h"
#include "platform/worker_pool.h"
#include "shell/layout.h"
#include "shell/main_hooks.h"
#include "stations/line_images.h"
#include "texts/text_ids.h"
#include "texts/texts.h"

namespace ruvex {

// Keeps contact rows either in a list view or, when there is no main dialog, in
// contactsState.headlessRows, with ContactList hiding the difference. AddContactRows splits a
// contact into rows, and InsertAtTop puts a batch into the list in reverse. Both full sorts go
// through OrderSortRows, which writes each entry's sortRank: SortContactList then reorders the
// existing list by it, while PutSortedContactRows uses it to lay out a batch before inserting. The
// column signs in contactsState are shared by the lists, so a flip made for one also affects the
// next sort of another.
ContactsState contactsState;

void ResetContacts() { contactsState = {}; }

namespace {

// Column widths by screen width: above 480, above 320, from 240, below 240.
int ColumnWidth(int column) {
  static constexpr int kWidths[4][kContactColumns] = {
      {20, 240, 200, 240}, {20, 150, 100, 200}, {20, 100, 80, 120}, {20, 90, 50, 98}};
  const int w = ScreenWidth();
  // The upper bounds are exclusive: a width of 480 takes the second row of widths, 320 and 240 the
  // third, 239 the last.
  const int band = w > 480 ? 0 : w > 320 ? 1 : w >= 240 ? 2 : 3;
  return kWidths[band][column];
}

WideText Joined(std::initializer_list<const WideText*> parts) {
  WideText out;
  for (const WideText* part : parts) {
    // Skipping empty parts keeps the separator single: "A", "", "B" gives "A B".
    if (part->empty()) continue;
    if (!out.empty()) out += u' ';
    out += *part;
  }
  for (char16_t& c : out)
    if (c == u'\r' || c == u'\n') c = u' ';
  return out;
}

ListRow RowOf(std::shared_ptr<ContactEntry> entry) {
  ListRow row;
  row.cells = {u"", entry->lastName, entry->firstName, entry->stationText};
  row.image = ContactRowImage(entry->kind);
  // The move comes last because the cells and the image are read from the entry; from here the row
  // shares ownership of it.
  row.record = std::move(entry);
  return row;
}

}  // namespace

int ContactRowImage(int32_t kind) {
  return kind == HomeContact ? kHouseImage : kind == BusinessContact ? kOfficeImage : kBlankImage;
}

ContactList::ContactList(Dialog* dialog) {
  Dialog* owner = dialog ? dialog : mainDialogServices.dialog;
  if (owner) view_ = owner->ItemAs<ListView>(kContactList);
  // Headless means no dialog at all. With an owner but no list view in it, both members stay
  // unset, and the list counts as empty and ignores changes.
  headless_ = !owner;
}

int ContactList::Count() const {
  if (view_) return view_->RowCount();
  return headless_ ? int(contactsState.headlessRows.size()) : 0;
}

std::shared_ptr<ContactEntry> ContactList::SharedEntry(int row) const {
  // Count() is 0 when there is neither a view nor headless rows, so this check also keeps that
  // case from reaching headlessRows below.
  if (row < 0 || row >= Count()) return nullptr;
  if (view_) return std::static_pointer_cast<ContactEntry>(view_->Row(row).record);
  return contactsState.headlessRows[size_t(row)];
}

// The pointer owns nothing: it stays valid only while the list or another holder keeps the entry.
const ContactEntry* ContactList::Entry(int row) const { return SharedEntry(row).get(); }

void ContactList::InsertAtTop(const std::vector<std::shared_ptr<ContactEntry>>& batch) {
  const int n = int(batch.size());
  if (view_) {
    view_->SetRedraw(false);
    // Row k takes the batch from its end: {A, B, C} gives C, B, A above the old rows, the same as
    // the reverse iterators give below.
    for (int k = 0; k < n; ++k) view_->InsertRow(k, RowOf(batch[size_t(n - 1 - k)]));
    view_->SetRedraw(true);
  } else if (headless_) {
    auto& rows = contactsState.headlessRows;
    rows.insert(rows.begin(), batch.rbegin(), batch.rend());
  }
}

void ContactList::Clear() {
  if (view_) {
    view_->DeleteAllRows();
    view_->DeleteAllColumns();
    // A header id of 0 stands for a column without a title.
    static constexpr TextId kHeaders[kContactColumns] = {0, text::kLastNameColumn, text::kFirstNameColumn,
                                                          text::kStationColumn};
    for (int c = 0; c < kContactColumns; ++c)
      view_->InsertColumn(c, kHeaders[c] ? GetText(kHeaders[c]) : WideText(), ColumnWidth(c));
  } else if (headless_) {
    contactsState.headlessRows.clear();
  }
}

void ContactList::SortByColumn(int column) {
  auto compare = [column](const ContactEntry& a, const ContactEntry& b) {
    return CompareContactEntries(a, b, column);
  };
  if (view_) {
    view_->SortRows([&](const ListRow& a, const ListRow& b) {
      return compare(*static_cast<const ContactEntry*>(a.record.get()), *static_cast<const ContactEntry*>(b.record.get()));
    });
  } else if (headless_) {
    auto& rows = contactsState.headlessRows;
    // The view's sort takes the three-way result, but stable_sort needs a strict "comes before",
    // hence the test against 0.
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) { return compare(*a, *b) < 0; });
  }
}

void ContactList::SortByRank() {
  if (view_) {
    view_->SortRows([](const ListRow& a, const ListRow& b) {
      const uint32_t x = static_cast<const ContactEntry*>(a.record.get())->sortRank;
      const uint32_t y = static_cast<const ContactEntry*>(b.record.get())->sortRank;
      // Compared instead of subtracted, since the difference of two unsigned ranks would wrap
      // around.
      return x < y ? -1 : x > y ? 1 : 0;
    });
  } else if (headless_) {
    auto& rows = contactsState.headlessRows;
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a->sortRank < b->sortRank; });
  }
}

void ClearContactLists(Dialog* dialog) {
  ContactList(dialog).Clear();
  // The main list is emptied along with another dialog's list; the test avoids clearing the same
  // list twice.
  if (dialog && dialog != mainDialogServices.dialog) ContactList(nullptr).Clear();
  contactsState.contactSortSign = {1, 1, 1, 1};
}

void AddContactRows(std::vector<std::shared_ptr<ContactEntry>>& batch, std::shared_ptr<ContactEntry> entry,
                    const WideText& businessText, const WideText& otherText, const ContactAddressParts& parts) {
  // Reads the names from entry when called, so every copy has to be made before entry is moved
  // into the batch at the end.
  auto copyOf = [&](int32_t kind, const WideText& stations, WideText address) {
    auto row = std::make_shared<ContactEntry>();
    row->firstName = entry->firstName;
    row->lastName = entry->lastName;
    row->kind = kind;
    row->stationText = stations;
    row->address = std::move(address);
    return row;
  };
  const auto& b = parts.business;
  const auto& o = parts.other;
  const auto& h = parts.home;
  if (!businessText.empty())
    batch.push_back(copyOf(BusinessContact, businessText, Joined({&b[0], &b[1], &b[2], &b[3], &parts.common})));
  if (!otherText.empty()) batch.push_back(copyOf(OtherContact, otherText, Joined({&o[0], &o[1], &parts.common})));
  // The entry's own stationText holds the home stations. With home and business texts the batch
  // gets business, then home, so home stands above business once inserted at the top.
  if (!entry->stationText.empty()) {
    entry->kind = HomeContact;
    entry->address = Joined({&h[0], &h[1], &h[2], &h[3], &parts.common});
    batch.push_back(std::move(entry));
  }
}

int CompareContactEntries(const ContactEntry& a, const ContactEntry& b, int column) {
  // A column out of range gives -1 whichever way round the entries are passed, so it is no usable
  // order for a sort.
  if (column < 0 || column >= kContactColumns) return -1;
  const int sign = contactsState.contactSortSign[size_t(column)];
  switch (column) {
    case 0: return (a.kind - b.kind) * sign;
    case 1: return CompareStrings(a.lastName, b.lastName) * sign;
    case 2: return CompareStrings(a.firstName, b.firstName) * sign;
    default: return CompareStrings(a.stationText, b.stationText) * sign;
  }
}

namespace {

// A row to order, with its names' sort keys.
struct SortRow {
  // None of the three pointers owns anything: the entries and the key strings must outlive the
  // sort and must not move during it.
  ContactEntry* entry;
  const std::string* last;
  const std::string* first;
};

// Stable sorts by kind, then first name, then last name leave the rows
// ordered by last name, then first name, then kind, equal rows in their
// order: one stable sort by the three keys gives the same, and the sort key
// of a name compares as bytes as the collator compares the name.
void OrderSortRows(std::vector<SortRow>& rows) {
  const auto sign = contactsState.contactSortSign;
  auto three = [](int c) { return c < 0 ? -1 : c > 0 ? 1 : 0; };
  // Rows sharing one key string are equal without a byte comparison. The result is cut to -1, 0 or
  // 1 before a sign is applied to it.
  auto compareKeys = [&](const std::string* a, const std::string* b) { return a == b ? 0 : three(a->compare(*b)); };
  auto before = [&](const SortRow& a, const SortRow& b) {
    if (const int c = compareKeys(a.last, b.last) * sign[1]; c != 0) return c < 0;
    if (const int c = compareKeys(a.first, b.first) * sign[2]; c != 0) return c < 0;
    return three(a.entry->kind - b.entry->kind) * sign[0] < 0;
  };
  // A long list is sorted in runs side by side, then the runs are merged
  // pairwise; both steps keep equal rows in their order, so the result is
  // the one stable sort's.
  constexpr size_t kRowsPerRun = 2048, kMaxRuns = 8;
  // One run per 2048 full rows, limited by the cores and by 8: 5000 rows on four cores make 2 runs
  // of 2500, and fewer than 4096 rows are sorted in one go.
  const size_t runs = std::clamp<size_t>(rows.size() / kRowsPerRun, 1,
                                         std::clamp<size_t>(UsableCores(), 1, kMaxRuns));
  std::vector<size_t> bounds;
  for (size_t r = 0; r <= runs; ++r) bounds.push_back(rows.size() * r / runs);
  // An index past the last run means the end of the rows, which the merge needs when the number of
  // runs is no power of two.
  auto at = [&](size_t r) { return rows.begin() + std::ptrdiff_t(bounds[std::min(r, runs)]); };
  if (runs == 1) {
    std::stable_sort(rows.begin(), rows.end(), before);
  } else {
    std::vector<std::function<void()>> jobs;
    // The runs do not overlap and the comparison only reads, so the jobs need no lock. r is
    // captured by value because the loop variable changes.
    for (size_t r = 0; r < runs; ++r) jobs.push_back([&, r] { std::stable_sort(at(r), at(r + 1), before); });
    RunSideBySide(jobs);
    // With 3 runs, width 1 merges runs 0 and 1 and leaves run 2 alone; width 2 then merges that
    // pair with run 2, its end clamped by at().
    for (size_t width = 1; width < runs; width *= 2)
      for (size_t r = 0; r + width < runs; r += 2 * width) std::inplace_merge(at(r), at(r + width), at(r + 2 * width), before);
  }
  // The rank is the place in the finished order, 0 for the top row.
  for (size_t i = 0; i < rows.size(); ++i) rows[i].entry->sortRank = uint32_t(i);
}

}  // namespace

// The key of each different name is made once (a contact's rows share
// their names).
void SortContactList(Dialog* dialog) {
  // Flipped before ordering, so the first sort after a clear runs with -1: among equal names other
  // comes before business, and business before home.
  contactsState.contactSortSign[0] = -contactsState.contactSortSign[0];
  ContactList list(dialog);
  std::vector<std::string> sortKeys;
  std::unordered_map<WideText, uint32_t> keyOf;
  // Returns an index, not a pointer, because sortKeys may reallocate as it grows.
  auto key = [&](const WideText& name) {
    auto [at, added] = keyOf.try_emplace(name, uint32_t(sortKeys.size()));
    if (added) sortKeys.push_back(StringSortKey(name));
    return at->second;
  };
  std::vector<std::pair<ContactEntry*, std::pair<uint32_t, uint32_t>>> named;
  named.reserve(size_t(list.Count()));
  for (int row = 0; row < list.Count(); ++row) {
    ContactEntry* entry = list.SharedEntry(row).get();
    if (entry) named.push_back({entry, {key(entry->lastName), key(entry->firstName)}});
  }
  std::vector<SortRow> rows;
  rows.reserve(named.size());
  // Addresses of the keys are taken only now that no more are added. Equal names get the same
  // address, which compareKeys relies on for its shortcut.
  for (const auto& [entry, keys] : named) rows.push_back({entry, &sortKeys[keys.first], &sortKeys[keys.second]});
  OrderSortRows(rows);
  list.SortByRank();
  if (list.view()) list.view()->Invalidate();
}

void PutSortedContactRows(Dialog* dialog, std::vector<KeyedContactRow>& rows, size_t contacts) {
  // No contacts means no sorts to stand in for, so the sign stays as it is. Otherwise only parity
  // matters: three flips leave the same sign as one.
  if (contacts == 0) return;
  // Every sort flips the sign of the kind column; the order does not depend
  // on the earlier sorts, since each orders the rows fully.
  if (contacts % 2 == 1) contactsState.contactSortSign[0] = -contactsState.contactSortSign[0];
  // Inserted at the top one after the other, the rows stand in the list
  // last first: that is the order the sort starts from.
  std::vector<SortRow> order;
  order.reserve(rows.size());
  for (auto row = rows.rbegin(); row != rows.rend(); ++row)
    order.push_back({row->entry.get(), &row->lastKey, &row->firstKey});
  OrderSortRows(order);
  std::vector<std::shared_ptr<ContactEntry>> batch(rows.size());
  // InsertAtTop reverses the batch, so the rows are laid out backwards: of three rows, rank 0 goes
  // to batch[2] and ends on top. The entries are moved out, leaving those in rows null.
  for (KeyedContactRow& row : rows) batch[rows.size() - 1 - row.entry->sortRank] = std::move(row.entry);
  ContactList list(dialog);
  list.InsertAtTop(batch);
  if (list.view()) list.view()->Invalidate();
}

void ReadContacts(Dialog* dialog) {
  const CursorHandle saved = SetCursor(kWaitCursor);
  if (IsPocketPC2005() || IsSmartphone2005())
    ReadAddressBookContacts(dialog);
  else
    ReadDatabaseContacts(dialog);
  RestoreCursor(saved);
}

void LoadContacts(Dialog* dialog) {
  ReadContacts(dialog);
  ContactList list(dialog);
  if (list.view()) list.view()->Invalidate();
  // The count is taken after reading, so rows already in the list also suppress the hint.
  if (list.Count() == 0) ShowError(0, GetText(text::kContactsHint), u"");
}

void ResetContactStations() {
  ContactList list(nullptr);
  // Only the main list is walked. Filling the whole cache puts the "not yet computed" mark in
  // element 0, so old station numbers are not used again.
  for (int row = 0; row < list.Count(); ++row)
    if (auto entry = list.SharedEntry(row)) entry->stationCache.fill(kStationCacheUnknown);
}

}  // namespace ruvex
