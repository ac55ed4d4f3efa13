// The service days of a week in one pass against the day-by-day answer, on
// random calendars and exceptions (several exceptions of one service and
// day among them: the last one holds), and on weeks that calendars cover
// only in part.
#include "exchange/gtfs_service.h"

#include <gtest/gtest.h>

#include <random>

namespace ruvex {
namespace {

TEST(GtfsService, WeekServiceDaysAgreeWithServicesOnDay) {
  std::mt19937 random(20);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    GtfsFeed feed;
    const int services = 1 + int(random() % 6), base = 20000 + int(random() % 50);
    feed.serviceIds.resize(size_t(services));
    for (int c = int(random() % 8); c > 0; --c) {
      GtfsCalendar calendar;
      calendar.service = int(random() % unsigned(services));
      calendar.weekdays = uint8_t(random() % 128);
      calendar.start = base + int(random() % 20);
      calendar.end = calendar.start + int(random() % 15);
      feed.calendars.push_back(calendar);
    }
    for (int d = int(random() % 20); d > 0; --d) {
      GtfsCalendarDate date;
      date.service = int(random() % unsigned(services));
      date.day = base + int(random() % 30);
      date.added = random() % 2;
      feed.calendarDates.push_back(date);
    }
    std::array<int, 7> week;
    const int start = base + int(random() % 25);
    if (round % 3 == 0) {
      for (int i = 0; i < 7; ++i) week[size_t(WeekdayOfDay(start + i))] = start + i;  // a week from any weekday
    } else {
      for (int i = 0; i < 7; ++i) week[size_t(i)] = start - WeekdayOfDay(start) + i;
    }
    const std::vector<uint8_t> days = WeekServiceDays(feed, week);
    ASSERT_EQ(size_t(services), days.size());
    for (int d = 0; d < 7; ++d) {
      const std::vector<bool> on = ServicesOnDay(feed, week[size_t(d)]);
      for (int s = 0; s < services; ++s) EXPECT_EQ(bool(on[size_t(s)]), bool(days[size_t(s)] >> d & 1)) << s << " " << d;
    }
  }
}

}  // namespace
}  // namespace ruvex
