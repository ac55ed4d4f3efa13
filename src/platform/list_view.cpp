// The list view: columns, rows with cells, image, value and state, single
// selection, scrolling and the stable sort.
#include <algorithm>

#include "platform/controls.h"

namespace ruvex {

// Holds the columns and rows of a list view and keeps the first shown row, topRow_, within range.
// Selection and focus are bits in each row's state, so they travel with the row through
// insertions, deletions and sorting, and are found by scanning. The code that sets them first
// clears them elsewhere, which keeps at most one row selected and one focused. An arrow key passes
// through SelectRow and EnsureVisible before the dialog is notified.
const WideText& ListRow::text() const {
  static const WideText kEmpty;
  return cells.empty() ? kEmpty : cells.front();
}

ListView::ListView(Dialog& dialog, const ControlTemplate& from, Rect rect)
    : Control(dialog, from, rect), headerVisible_((from.style & style::kListViewNoHeader) == 0) {}

int ListView::InsertColumn(int index, WideView header, int width, ColumnAlign align) {
  // An index out of range, such as -1, appends; the index really used is returned.
  if (index < 0 || index > ColumnCount()) index = ColumnCount();
  columns_.insert(columns_.begin() + index, ListColumn{WideText(header), width, align});
  Changed();
  return index;
}

bool ListView::DeleteColumn(int index) {
  if (index < 0 || index >= ColumnCount()) return false;
  columns_.erase(columns_.begin() + index);
  Changed();
  return true;
}

void ListView::DeleteAllColumns() {
  columns_.clear();
  Changed();
}

bool ListView::SetColumnWidth(int index, int width) {
  if (index < 0 || index >= ColumnCount()) return false;
  columns_[size_t(index)].width = width;
  Changed();
  return true;
}

bool ListView::SetColumnHeader(int index, WideView header) {
  if (index < 0 || index >= ColumnCount()) return false;
  columns_[size_t(index)].header = WideText(header);
  Changed();
  return true;
}

void ListView::ShowHeader(bool show) {
  headerVisible_ = show;
  Changed();
}

int ListView::InsertRow(int index, ListRow row) {
  if (index < 0 || index > RowCount()) index = RowCount();
  // Every inserted row gets at least one cell, even if it is empty.
  if (row.cells.empty()) row.cells.emplace_back();
  // If the new row arrives selected or focused, the rows already present lose that same bit before
  // it joins them.
  uint32_t exclusive = row.state & (item_state::kSelected | item_state::kFocused);
  if (exclusive)
    for (ListRow& other : rows_) other.state &= ~exclusive;
  rows_.insert(rows_.begin() + index, std::move(row));
  Changed();
  return index;
}

bool ListView::DeleteRow(int index) {
  if (index < 0 || index >= RowCount()) return false;
  rows_.erase(rows_.begin() + index);
  // With fewer rows the top row may lie too far down: with 4 visible rows, going from 10 rows to 9
  // lowers the limit from 6 to 5.
  ClampTop();
  Changed();
  return true;
}

void ListView::DeleteAllRows() {
  rows_.clear();
  topRow_ = 0;
  Changed();
}

bool ListView::SetCellText(int row, int column, WideView text) {
  if (row < 0 || row >= RowCount() || column < 0) return false;
  auto& cells = rows_[size_t(row)].cells;
  // Cells grow on demand up to the written column, with empty texts in between. The number of
  // columns is not consulted.
  if (size_t(column) >= cells.size()) cells.resize(size_t(column) + 1);
  cells[size_t(column)] = WideText(text);
  Changed();
  return true;
}

WideText ListView::CellText(int row, int column) const {
  if (row < 0 || row >= RowCount() || column < 0) return {};
  const auto& cells = rows_[size_t(row)].cells;
  return size_t(column) < cells.size() ? cells[size_t(column)] : WideText();
}

bool ListView::SetRowImage(int row, int image) {
  if (row < 0 || row >= RowCount()) return false;
  rows_[size_t(row)].image = image;
  Changed();
  return true;
}

bool ListView::SetRowValue(int row, int32_t value) {
  if (row < 0 || row >= RowCount()) return false;
  rows_[size_t(row)].value = value;
  return true;
}

bool ListView::SetRowState(int row, uint32_t state, uint32_t mask) {
  if (row < 0 || row >= RowCount()) return false;
  // Only bits being switched on are exclusive. Clearing the selection, with the bit in `mask` but
  // not in `state`, affects this row alone.
  uint32_t exclusive = state & mask & (item_state::kSelected | item_state::kFocused);
  if (exclusive)
    for (ListRow& other : rows_) other.state &= ~exclusive;
  ListRow& r = rows_[size_t(row)];
  // Bits outside `mask` keep their value. This must follow the loop above, which clears the
  // exclusive bits on this row too.
  r.state = (r.state & ~mask) | (state & mask);
  Changed();
  return true;
}

int ListView::SelectedRow() const {
  for (int i = 0; i < RowCount(); ++i)
    if (rows_[size_t(i)].selected()) return i;
  return -1;
}

int ListView::FocusedRow() const {
  for (int i = 0; i < RowCount(); ++i)
    if (rows_[size_t(i)].state & item_state::kFocused) return i;
  return -1;
}

// A row out of range, such as -1, leaves nothing selected or focused.
void ListView::SelectRow(int row) {
  for (ListRow& r : rows_) r.state &= ~(item_state::kSelected | item_state::kFocused);
  if (row >= 0 && row < RowCount()) rows_[size_t(row)].state |= item_state::kSelected | item_state::kFocused;
  Changed();
}

int ListView::RowHeight() const {
  int text = LineHeight() + 2;
  int image = images_ ? images_->height() + 1 : 0;
  return std::max(text, image);
}

int ListView::HeaderHeight() const { return headerVisible_ ? LineHeight() + 4 : 0; }

int ListView::VisibleRowCount() const {
  // Only rows that fit completely count: a height of 100 with a 20-pixel header and 18-pixel rows
  // gives 80 / 18 = 4. The outer minimum of 1 keeps scrolling workable in a control too small for
  // one row.
  return std::max(1, (rect().height() - HeaderHeight()) / std::max(1, RowHeight()));
}

void ListView::ClampTop() {
  topRow_ = std::clamp(topRow_, 0, std::max(0, RowCount() - VisibleRowCount()));
}

void ListView::SetTopRow(int row) {
  topRow_ = row;
  ClampTop();
  Changed();
}

void ListView::EnsureVisible(int row) {
  // A row above the view becomes the top one and a row below it the bottom one: with 4 visible
  // rows, row 9 gives a top row of 6. A row already in view does not scroll the list.
  if (row < 0 || row >= RowCount()) return;
  if (row < topRow_) topRow_ = row;
  else if (row >= topRow_ + VisibleRowCount()) topRow_ = row - VisibleRowCount() + 1;
  ClampTop();
  Changed();
}

void ListView::SortRows(const RowCompare& compare) {
  // Being stable, the sort keeps rows that compare equal in their previous order, so sorting by a
  // minor key first and a major key second orders by both.
  std::stable_sort(rows_.begin(), rows_.end(),
                   [&](const ListRow& a, const ListRow& b) { return compare(a, b) < 0; });
  Changed();
}

void ListView::SetImageList(const ImageList* images) {
  // Only the pointer is kept, so the image list must outlive its use here. The image height
  // affects the row height and with it the number of visible rows, hence the clamp that follows.
  images_ = images;
  ClampTop();
  Changed();
}

bool ListView::HandleKey(Key key) {
  if ((key != Key::Up && key != Key::Down) || rows_.empty()) return false;
  int current = FocusedRow();
  // Without a focused row the step starts from the selected one; with neither, both keys go to row
  // 0.
  if (current < 0) current = SelectedRow();
  int to = current < 0 ? 0 : current + (key == Key::Down ? 1 : -1);
  if (to < 0 || to >= RowCount()) return false;  // at an edge the focus may leave the list
  SelectRow(to);
  EnsureVisible(to);
  Notify(notify::kSelChange);
  return true;
}

}  // namespace ruvex
