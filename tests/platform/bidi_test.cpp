// Display order of mixed-direction lines through the bidirectional
// algorithm.
#include "platform/bidi.h"

#include <gtest/gtest.h>

namespace ruvex {
namespace {

TEST(VisualOrder, RightToLeftLinesWithNamesNumbersAndBrackets) {
  const struct {
    const char16_t* logical;
    bool rightToLeft;
    const char16_t* visual;
  } cases[] = {
      {u"", true, u""},
      {u"Get off at Opera", false, u"Get off at Opera"},
      {u"Get off at Opera", true, u"Get off at Opera"},  // no right-to-left letter: the order stays
      {u"שלום", true, u"םולש"},
      // The Hebrew label stands at the right, the name keeps its own order.
      {u"מוצא: Westmoor", true, u"Westmoor :אצומ"},
      {u"זמן משוער 23 דקות", true, u"תוקד 23 רעושמ ןמז"},
      {u"الوقت حوالي 23 دقيقة", true, u"ةقيقد 23 يلاوح تقولا"},
      // A bracket in a right-to-left run is mirrored.
      {u"שעות (מוגבלות)", true, u"(תולבגומ) תועש"},
      // Lines are reordered one by one and keep their order.
      {u"שגיאה\r\nתחנה לא מוכרת:\r\nKings Cross", true, u"האיגש\r\n:תרכומ אל הנחת\r\nKings Cross"},
      {u"a\nב", true, u"a\nב"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::u16string(c.logical).size());
    EXPECT_EQ(VisualOrder(c.logical, c.rightToLeft), WideText(c.visual));
  }
}

}  // namespace
}  // namespace ruvex
