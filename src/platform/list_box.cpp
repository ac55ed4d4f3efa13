// The list box and its spinner behaviour with an up-down buddy.
#include "platform/case_fold.h"
#include "platform/controls.h"
#include "platform/dialog.h"

namespace ruvex {

// Edits the strings and the selection held in list_, calling Changed() after each edit that took
// effect. Sorted placement and prefix search are delegated to list_. When the next control of the
// dialog is an UpDown, the box also acts as a spinner, whose arrow keys move the selection and
// send kSelChange.
int ListBox::AddString(WideView text) {
  return InsertString(style() & style::kListBoxSort ? list_.SortedPosition(text) : -1, text);
}

int ListBox::InsertString(int index, WideView text) {
  index = list_.Insert(index, text);
  Changed();
  return index;
}

bool ListBox::DeleteString(int index) {
  if (!list_.Erase(index)) return false;
  Changed();
  return true;
}

void ListBox::ResetContent() {
  list_.Clear();
  Changed();
}

int ListBox::FindString(int start, WideView prefix) const {
  return list_.FindAfter(start, [&](const WideText& item) { return StartsWithFolded(item, prefix); });
}

int ListBox::SelectString(int start, WideView prefix) {
  int found = FindString(start, prefix);
  if (found >= 0) SetCurSel(found);
  return found;
}

void ListBox::SetCurSel(int index) {
  list_.curSel = index >= 0 && index < Count() ? index : -1;
  Changed();
}

UpDown* ListBox::buddy() const {
  const auto& all = dialog().controls();
  // Stopping one short of the end means the last control has no buddy, and an empty dialog causes
  // no wrap-around of the unsigned size.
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
  // An empty spinner still consumes its arrow keys.
  if (n == 0) return true;
  int to;
  if (list_.curSel < 0) {
    to = 0;
  } else {
    to = list_.curSel + (key == forward ? 1 : -1);
    // With three items and item 2 selected, forward gives 3, which becomes 0 when wrapping and 2
    // otherwise. In the second case nothing changed, so no notification is sent, yet the key
    // counts as handled.
    if (to < 0) to = spinner->wraps() ? n - 1 : 0;
    if (to >= n) to = spinner->wraps() ? 0 : n - 1;
  }
  if (to != list_.curSel) {
    SetCurSel(to);
    Notify(notify::kSelChange);
  }
  return true;
}

}  // namespace ruvex
