#include "platform/text_services.h"

#include <gtest/gtest.h>

namespace ruvex {
namespace {

TEST(TextServices, AnsiCodePageConvertsBothWays) {
  ASSERT_TRUE(SetAnsiCodePage("windows-1252"));
  const char bytes[] = "\xC9t\xE9 \x80";  // É t é blank €
  EXPECT_EQ(AnsiToWide(bytes, 5), u"\u00C9t\u00E9 \u20AC");
  EXPECT_EQ(WideToAnsi(u"\u00C9t\u00E9"), "\xC9t\xE9");
  EXPECT_EQ(WideToAnsi(u"\u4E2D"), "?");
  EXPECT_FALSE(SetAnsiCodePage("no-such-codepage"));
  EXPECT_EQ(AnsiCodePage(), "windows-1252");
  // Narrow texts end at a 0 byte: code pages of wider units cannot hold them.
  for (const char* wide : {"UTF-16", "UTF-16LE", "UTF-32"}) {
    EXPECT_FALSE(IsNarrowCodePage(wide)) << wide;
    EXPECT_FALSE(SetAnsiCodePage(wide)) << wide;
  }
  EXPECT_TRUE(IsNarrowCodePage("Shift_JIS"));
  EXPECT_TRUE(IsNarrowCodePage("UTF-8"));
  EXPECT_EQ(AnsiCodePage(), "windows-1252");
  ASSERT_TRUE(SetAnsiCodePage("windows-1251"));
  EXPECT_EQ(AnsiToWide("\xC0", 1), u"\u0410");
  ASSERT_TRUE(SetAnsiCodePage("windows-1252"));
}

TEST(TextServices, DecompositionAndShortDate) {
  EXPECT_EQ(CanonicalDecomposition(u"\u00E9"), u"e\u0301");
  SetDateLocale("en_US");
  EXPECT_EQ(ShortDateText(1972, 2, 29), u"2/29/72");
  SetDateLocale("de_DE");
  EXPECT_EQ(ShortDateText(1970, 3, 1), u"01.03.70");
  // The text kept for the last date is that date's alone, in its locale.
  EXPECT_EQ(ShortDateText(1970, 3, 2), u"02.03.70");
  EXPECT_EQ(ShortDateText(1970, 3, 1), u"01.03.70");
  SetDateLocale("en_US");
  EXPECT_EQ(ShortDateText(1970, 3, 1), u"3/1/70");
  SetDateLocale("");
}

}  // namespace
}  // namespace ruvex
