// The list box and its spinner behaviour with an up-down buddy.
#include "platform/case_fold.h"
#include "platform/controls.h"
#include "platform/dialog.h"

namespace ruvex {

int ListBox::AddString(WideView text) {
  if (!(style() & style::kListBoxSort)) return InsertString(-1, text);
  size_t at = 0;
  while (at < items_.size() && CompareFolded(items_[at], text) <= 0) ++at;
  return InsertString(int(at), text);
}

int ListBox::InsertString(int index, WideView text) {
  if (index < 0 || index > Count()) index = Count();
  items_.insert(items_.begin() + index, WideText(text));
  if (curSel_ >= index) ++curSel_;
  Changed();
  return index;
}

bool ListBox::DeleteString(int index) {
  if (index < 0 || index >= Count()) return false;
  items_.erase(items_.begin() + index);
  if (curSel_ == index) curSel_ = -1;
  else if (curSel_ > index) --curSel_;
  Changed();
  return true;
}

void ListBox::ResetContent() {
  items_.clear();
  curSel_ = -1;
  Changed();
}

int ListBox::FindString(int start, WideView prefix) const {
  int n = Count();
  for (int k = 1; k <= n; ++k) {
    int i = ((start < 0 ? -1 : start) + k) % n;
    if (StartsWithFolded(items_[size_t(i)], prefix)) return i;
  }
  return -1;
}

int ListBox::SelectString(int start, WideView prefix) {
  int found = FindString(start, prefix);
  if (found >= 0) SetCurSel(found);
  return found;
}

void ListBox::SetCurSel(int index) {
  curSel_ = index >= 0 && index < Count() ? index : -1;
  Changed();
}

UpDown* ListBox::buddy() const {
  const auto& all = dialog().controls();
  for (size_t i = 0; i + 1 < all.size(); ++i) {
    if (all[i].get() != this) continue;
    auto* next = dynamic_cast<UpDown*>(all[i + 1].get());
    return next;
  }
  return nullptr;
}

bool ListBox::HandleKey(Key key) {
  UpDown* spinner = buddy();
  if (!spinner) return false;
  Key back = spinner->horizontal() ? Key::Left : Key::Up;
  Key forward = spinner->horizontal() ? Key::Right : Key::Down;
  if (key != back && key != forward) return false;
  int n = Count();
  if (n == 0) return true;
  int to;
  if (curSel_ < 0) {
    to = 0;
  } else {
    to = curSel_ + (key == forward ? 1 : -1);
    if (to < 0) to = spinner->wraps() ? n - 1 : 0;
    if (to >= n) to = spinner->wraps() ? 0 : n - 1;
  }
  if (to != curSel_) {
    SetCurSel(to);
    Notify(notify::kSelChange);
  }
  return true;
}

}  // namespace ruvex
