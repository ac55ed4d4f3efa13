// ShapeArabicForDisplay through u_shapeArabic.
#include "platform/arabic_shaping.h"

#include <unicode/ushape.h>

namespace ruvex {

bool HasArabicLetters(WideView text) {
  for (char16_t c : text)
    if (c >= 0x0600 && c <= 0x06FF) return true;
  return false;
}

WideText ShapeArabicForDisplay(WideView visual) {
  if (!HasArabicLetters(visual)) return WideText(visual);
  // The text stands left to right on the screen, so the letter after a
  // letter in reading order is the one at its left.
  const uint32_t options = U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_VISUAL_LTR | U_SHAPE_LENGTH_GROW_SHRINK;
  const UChar* source = reinterpret_cast<const UChar*>(visual.data());
  // Shaping only merges pairs into ligatures: the output is never longer.
  WideText out(visual.size(), u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = u_shapeArabic(source, int32_t(visual.size()), reinterpret_cast<UChar*>(out.data()),
                                 int32_t(out.size()), options, &status);
  if (U_FAILURE(status) || length < 0 || size_t(length) > out.size()) return WideText(visual);
  out.resize(size_t(length));
  return out;
}

WideText ShapeArabicForDisplay(WideView visual, std::vector<int>& shownAt) {
  WideText shaped = ShapeArabicForDisplay(visual);
  shownAt.assign(visual.size(), 0);
  if (shaped.empty()) return shaped;
  // Walk both texts: a lam-alef ligature (U+FEF5..U+FEFC) in the result
  // stands for two characters of the line, every other character for one.
  size_t j = 0;
  for (size_t i = 0; i < visual.size(); ++i, ++j) {
    if (j >= shaped.size()) j = shaped.size() - 1;
    shownAt[i] = int(j);
    const bool ligature = shaped[j] >= 0xFEF5 && shaped[j] <= 0xFEFC && visual[i] != shaped[j];
    if (ligature && i + 1 < visual.size()) shownAt[++i] = int(j);
  }
  return shaped;
}

}  // namespace ruvex
