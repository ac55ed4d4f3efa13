// Display order of mixed-direction text: ICU's bidirectional algorithm
// (ubidi) turns a line held in logical order into the order in which its
// characters stand on a left-to-right screen.
#pragma once
#include <vector>

#include "platform/wide_text.h"

namespace ruvex {

// The visual order of a text in logical order, each line ("\r\n" or "\n"
// between lines) reordered on its own and the lines kept in their order.
// `rightToLeft` makes every line a right-to-left paragraph, so that its
// start stands at the right; mirrored characters (brackets) are mirrored.
// A text ICU cannot reorder comes back as it was.
WideText VisualOrder(WideView logical, bool rightToLeft);

// One line in display order together with the place of each of its
// characters, for text that is edited in logical order but shown in visual
// order: character i of the line stands at `text[visualOf[i]]` and reads
// right to left when `readsRightToLeft[i]`. Nothing is removed (the text
// keeps the line's length); brackets are mirrored. A line ICU cannot
// reorder stands as it is, left to right.
struct VisualLine {
  WideText text;
  std::vector<int> visualOf;
  std::vector<bool> readsRightToLeft;
};
VisualLine VisualLineOf(WideView line, bool rightToLeft);

// Whether a line reads as a right-to-left paragraph by its first strong
// character (a Hebrew or Arabic letter: yes; a Latin one: no); a line with
// none (digits, blanks, signs) is taken as right to left.
bool FirstStrongIsRightToLeft(WideView line);

}  // namespace ruvex
