// Arabic letters as they stand on the screen: the renderer draws one glyph
// per character and does no joining, so a line is shaped before drawing
// (ICU's u_shapeArabic): each letter becomes the presentation form (isolated,
// initial, medial or final) that its neighbours on the line call for, and
// lam followed by alef becomes the lam-alef ligature.
#pragma once
#include <vector>

#include "platform/wide_text.h"

namespace ruvex {

// True when the text holds a letter that shaping may change (Arabic block).
bool HasArabicLetters(WideView text);

// A line in display order (left to right on the screen, as VisualOrder
// gives it) with its Arabic letters in their joined presentation forms.
// Other characters are kept; a lam-alef pair becomes one character, so the
// result may be shorter. A text ICU cannot shape comes back as it was.
WideText ShapeArabicForDisplay(WideView visual);

// The same, and for each character of `visual` the index of the character
// that shows it in the result (both halves of a lam-alef pair give the
// ligature's index), so that positions in the line can be found on screen.
WideText ShapeArabicForDisplay(WideView visual, std::vector<int>& shownAt);

}  // namespace ruvex
