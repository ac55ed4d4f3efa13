// The tree view of root items: selection, drop-highlight, scrolling and
// hit testing.
#include <algorithm>

#include "platform/controls.h"

namespace ruvex {

TreeItemHandle TreeView::InsertRoot(WideView text, uint32_t state, uint32_t stateMask, intptr_t value) {
  TreeItem item;
  item.handle = nextHandle_++;
  item.text = WideText(text);
  item.state = state & stateMask;
  item.value = value;
  items_.push_back(std::move(item));
  Changed();
  return items_.back().handle;
}

int TreeView::IndexOf(TreeItemHandle item) const {
  if (item == kNoTreeItem) return -1;
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].handle == item) return int(i);
  return -1;
}

TreeItemHandle TreeView::ItemAt(int index) const {
  return index >= 0 && index < Count() ? items_[size_t(index)].handle : kNoTreeItem;
}

const TreeItem* TreeView::Item(TreeItemHandle item) const {
  int i = IndexOf(item);
  return i < 0 ? nullptr : &items_[size_t(i)];
}

bool TreeView::DeleteItem(TreeItemHandle item) {
  int i = IndexOf(item);
  if (i < 0) return false;
  items_.erase(items_.begin() + i);
  ClampTop();
  Changed();
  return true;
}

void TreeView::DeleteAll() {
  items_.clear();
  top_ = 0;
  Changed();
}

bool TreeView::SetItemState(TreeItemHandle item, uint32_t state, uint32_t mask) {
  int i = IndexOf(item);
  if (i < 0) return false;
  uint32_t exclusive = state & mask & (item_state::kSelected | item_state::kDropHighlighted);
  if (exclusive)
    for (TreeItem& other : items_) other.state &= ~exclusive;
  TreeItem& t = items_[size_t(i)];
  t.state = (t.state & ~mask) | (state & mask);
  Changed();
  return true;
}

TreeItemHandle TreeView::Selected() const {
  for (const TreeItem& t : items_)
    if (t.selected()) return t.handle;
  return kNoTreeItem;
}

void TreeView::Select(TreeItemHandle item) {
  for (TreeItem& t : items_) t.state &= ~item_state::kSelected;
  int i = IndexOf(item);
  if (i >= 0) {
    items_[size_t(i)].state |= item_state::kSelected;
    EnsureVisible(item);
  }
  Changed();
}

TreeItemHandle TreeView::DropHighlighted() const {
  for (const TreeItem& t : items_)
    if (t.dropHighlighted()) return t.handle;
  return kNoTreeItem;
}

void TreeView::SetDropHighlight(TreeItemHandle item) {
  for (TreeItem& t : items_) t.state &= ~item_state::kDropHighlighted;
  int i = IndexOf(item);
  if (i >= 0) items_[size_t(i)].state |= item_state::kDropHighlighted;
  Changed();
}

TreeItemHandle TreeView::FirstVisible() const { return ItemAt(top_); }

void TreeView::SetFirstVisible(TreeItemHandle item) {
  int i = IndexOf(item);
  if (i < 0) return;
  top_ = i;
  ClampTop();
  Changed();
}

TreeItemHandle TreeView::NextVisible(TreeItemHandle item) const {
  int i = IndexOf(item);
  if (i < 0 || i + 1 >= top_ + VisibleCount()) return kNoTreeItem;
  return ItemAt(i + 1);
}

void TreeView::EnsureVisible(TreeItemHandle item) {
  int i = IndexOf(item);
  if (i < 0) return;
  if (i < top_) top_ = i;
  else if (i >= top_ + VisibleCount()) top_ = i - VisibleCount() + 1;
  ClampTop();
  Changed();
}

int TreeView::ItemHeight() const { return LineHeight() + 2; }

int TreeView::VisibleCount() const { return std::max(1, rect().height() / std::max(1, ItemHeight())); }

void TreeView::ClampTop() { top_ = std::clamp(top_, 0, std::max(0, Count() - VisibleCount())); }

std::optional<Rect> TreeView::ItemRect(TreeItemHandle item) const {
  int i = IndexOf(item);
  if (i < top_ || i < 0 || i >= top_ + VisibleCount()) return std::nullopt;
  int y = (i - top_) * ItemHeight();
  return Rect{0, y, rect().width(), y + ItemHeight()};
}

TreeItemHandle TreeView::HitTest(Point point) const {
  for (int i = top_; i < Count() && i < top_ + VisibleCount(); ++i) {
    TreeItemHandle h = ItemAt(i);
    if (auto r = ItemRect(h); r && r->Contains(point)) return h;
  }
  return kNoTreeItem;
}

bool TreeView::HandleKey(Key key) {
  if ((key != Key::Up && key != Key::Down) || items_.empty()) return false;
  int current = IndexOf(Selected());
  int to = current < 0 ? top_ : current + (key == Key::Down ? 1 : -1);
  if (to < 0 || to >= Count()) return false;
  Select(ItemAt(to));
  Notify(notify::kSelChange);
  return true;
}

}  // namespace ruvex
