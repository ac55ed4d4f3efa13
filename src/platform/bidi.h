// Display order of mixed-direction text: ICU's bidirectional algorithm
// (ubidi) turns a line held in logical order into the order in which its
// characters stand on a left-to-right screen.
#pragma once
#include "platform/wide_text.h"

namespace ruvex {

// The visual order of a text in logical order, each line ("\r\n" or "\n"
// between lines) reordered on its own and the lines kept in their order.
// `rightToLeft` makes every line a right-to-left paragraph, so that its
// start stands at the right; mirrored characters (brackets) are mirrored.
// A text ICU cannot reorder comes back as it was.
WideText VisualOrder(WideView logical, bool rightToLeft);

}  // namespace ruvex
