// The items and the selection of a combo box's or a list box's list.
#pragma once
#include <vector>

#include "platform/case_fold.h"
#include "platform/wide_text.h"

namespace ruvex {

struct StringList {
  std::vector<WideText> items;
  int curSel = -1;

  int Count() const { return int(items.size()); }
  // Where a sorted list takes `text`: after every item not greater than it,
  // compared without regard to case.
  int SortedPosition(WideView text) const {
    size_t at = 0;
    while (at < items.size() && CompareFolded(items[at], text) <= 0) ++at;
    return int(at);
  }
  // Inserts at `index` (-1 or past the end: appends); the selection stays on
  // its item. Returns the position.
  int Insert(int index, WideView text) {
    if (index < 0 || index > Count()) index = Count();
    items.insert(items.begin() + index, WideText(text));
    if (curSel >= index) ++curSel;
    return index;
  }
  bool Erase(int index) {
    if (index < 0 || index >= Count()) return false;
    items.erase(items.begin() + index);
    if (curSel == index) curSel = -1;
    else if (curSel > index) --curSel;
    return true;
  }
  void Clear() {
    items.clear();
    curSel = -1;
  }
  // The first item after `start` (-1: from the first) that `match` accepts,
  // wrapping around; -1 when none.
  template <class Match>
  int FindAfter(int start, Match match) const {
    int n = Count();
    for (int k = 1; k <= n; ++k) {
      int i = ((start < 0 ? -1 : start) + k) % n;
      if (match(items[size_t(i)])) return i;
    }
    return -1;
  }
};

}  // namespace ruvex
