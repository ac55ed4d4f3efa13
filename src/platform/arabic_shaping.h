// Arabic letters as they stand on the screen: the renderer draws one glyph
// per character and does no joining, so a line is shaped before drawing
// (ICU's u_shapeArabic): each letter becomes the presentation form (isolated,
// initial, medial or final) that its neighbours on the line call for, and
// lam followed by alef becomes the lam-alef ligature.
#pragma once
#include "platform/wide_text.h"

namespace ruvex {

// True when the text holds a letter that shaping may change (Arabic block).
bool HasArabicLetters(WideView text);

// A line in display order (left to right on the screen, as VisualOrder
// gives it) with its Arabic letters in their joined presentation forms.
// Other characters are kept; a lam-alef pair becomes one character, so the
// result may be shorter. A text ICU cannot shape comes back as it was.
WideText ShapeArabicForDisplay(WideView visual);

}  // namespace ruvex
