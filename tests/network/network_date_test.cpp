/*
 * Checks how the seconds stored as a network's date become a calendar day, leap years included,
 * and then a short date in the user's format.
 */
#include <gtest/gtest.h>

#include "network/network_file.h"
#include "platform/text_services.h"

namespace ruvex {
namespace {

TEST(NetworkDate, CalendarRule) {
  // January and February 1970 have 31 + 28 = 59 days, so day 59 is 1 March. In 1972, after 730
  // days of 1970 and 1971, the same day is 29 February. 3599 seconds do not reach the next day.
  struct Case {
    uint32_t date;
    CalendarDate expected;
  } cases[] = {
      {kSecondsTo1970Shifted, {1970, 1, 1}},
      {kSecondsTo1970Shifted + 59 * 86400, {1970, 3, 1}},
      {kSecondsTo1970Shifted + (730 + 59) * 86400u, {1972, 2, 29}},
      {kSecondsTo1970Shifted + (730 + 60) * 86400u, {1972, 3, 1}},
      {kSecondsTo1970Shifted + (730 + 365) * 86400u, {1972, 12, 31}},
      {kSecondsTo1970Shifted + 3599, {1970, 1, 1}},
      // 2000 is divisible by 4 and the rule has no century exception.
      {kSecondsTo1970Shifted + 11016u * 86400u, {2000, 2, 29}},
  };
  for (const Case& c : cases) {
    CalendarDate got = NetworkCalendarDate(c.date);
    EXPECT_EQ(got.year, c.expected.year) << c.date;
    EXPECT_EQ(got.month, c.expected.month) << c.date;
    EXPECT_EQ(got.day, c.expected.day) << c.date;
  }
}

TEST(NetworkDate, ShortDateOfTheUser) {
  SetDateLocale("en_US");
  EXPECT_EQ(NetworkDateText(kSecondsTo1970Shifted), u"1/1/70");
  EXPECT_EQ(NetworkDateText(kSecondsTo1970Shifted + 59 * 86400), u"3/1/70");
  SetDateLocale("");
}

}  // namespace
}  // namespace ruvex
