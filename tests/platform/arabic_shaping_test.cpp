// Arabic letters joined for display: words in reading order, put into
// display order, then shaped; the expected forms follow the joining classes
// of the letters (dual-joining letters take initial, medial and final forms,
// right-joining ones such as alef, dal, reh, waw and teh marbuta never join
// the letter after them, and lam before alef becomes the lam-alef ligature).
#include "platform/arabic_shaping.h"

#include <gtest/gtest.h>

#include "platform/bidi.h"

namespace ruvex {
namespace {

TEST(ShapeArabicForDisplay, WordsTakeTheFormsTheirNeighboursCallFor) {
  const struct {
    const char16_t* logical;
    const char16_t* shown;  // left to right on the screen
  } cases[] = {
      // beh initial, yeh medial, teh final.
      {u"بيت", u"\uFE96\uFEF4\uFE91"},
      // meem initial, hah medial, tah medial, teh marbuta final.
      {u"محطة", u"\uFE94\uFEC4\uFEA4\uFEE3"},
      // dal and alef join nothing after them: every letter stands alone.
      {u"دار", u"\uFEAD\uFE8D\uFEA9"},
      // After dal a new group starts: meem initial, dal final, reh alone,
      // seen initial, teh marbuta final.
      {u"مدرسة", u"\uFE94\uFEB3\uFEAD\uFEAA\uFEE3"},
      // lam-alef: alone, and final after seen; the meem after alef stands alone.
      {u"لا", u"\uFEFB"},
      {u"سلام", u"\uFEE1\uFEFC\uFEB3"},
      // One letter alone.
      {u"ب", u"\uFE8F"},
      // A blank, a digit or a Latin name breaks the joining; they are kept.
      {u"محطة Westmoor", u"Westmoor \uFE94\uFEC4\uFEA4\uFEE3"},
      {u"بب 23", u"23 \uFE90\uFE91"},
      // Hebrew and Latin texts have nothing to shape.
      {u"תחנה", u"הנחת"},
      {u"Opera", u"Opera"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.logical));
    EXPECT_EQ(ShapeArabicForDisplay(VisualOrder(c.logical, true)), WideText(c.shown));
  }
}

TEST(ShapeArabicForDisplay, ShapingIsDoneOnce) {
  // Presentation forms are not Arabic letters any more: shaping a shaped
  // line changes nothing, so a text that passes two drawing steps is safe.
  WideText once = ShapeArabicForDisplay(VisualOrder(u"محطة سلام", true));
  EXPECT_FALSE(HasArabicLetters(once));
  EXPECT_EQ(ShapeArabicForDisplay(once), once);
}

}  // namespace
}  // namespace ruvex
