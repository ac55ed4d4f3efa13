// Service days of a transit feed.
#include "exchange/gtfs_service.h"

#include <algorithm>
#include <climits>

namespace ruvex {

// Works out on which days services run and which week stands for the feed. Both day queries are
// indexed by a service's place in feed.serviceIds: calendars mark its days first, then the dated
// exceptions are applied in feed order, so an exception overrides a calendar. The range found for
// the used services serves as the bounds for choosing a week, and that week can be passed on to
// the per-week pass.
std::vector<bool> ServicesOnDay(const GtfsFeed& feed, int day) {
  std::vector<bool> on(feed.serviceIds.size(), false);
  const int weekday = WeekdayOfDay(day);
  for (const GtfsCalendar& c : feed.calendars) {
    if (day >= c.start && day <= c.end && (c.weekdays >> weekday & 1)) on[size_t(c.service)] = true;
  }
  for (const GtfsCalendarDate& d : feed.calendarDates) {
    if (d.day == day) on[size_t(d.service)] = d.added;
  }
  return on;
}

std::vector<uint8_t> WeekServiceDays(const GtfsFeed& feed, const std::array<int, 7>& week) {
  std::vector<uint8_t> days(feed.serviceIds.size(), 0);
  // The days need not rise with the weekday: for a short range starting on a Thursday, week[3] is
  // the earliest day and week[2] the latest, so both ends are searched for.
  const auto [lowest, highest] = std::minmax_element(week.begin(), week.end());
  for (const GtfsCalendar& c : feed.calendars) {
    if (c.end < *lowest || c.start > *highest) continue;
    for (size_t d = 0; d < 7; ++d) {
      if (week[d] >= c.start && week[d] <= c.end && (c.weekdays >> WeekdayOfDay(week[d]) & 1))
        days[size_t(c.service)] |= uint8_t(1 << d);
    }
  }
  // The exceptions after all calendars, in their order: the last one of a
  // service and day holds.
  for (const GtfsCalendarDate& e : feed.calendarDates) {
    if (e.day < *lowest || e.day > *highest) continue;
    for (size_t d = 0; d < 7; ++d) {
      if (week[d] != e.day) continue;
      if (e.added) {
        days[size_t(e.service)] |= uint8_t(1 << d);
      } else {
        // Clears only this weekday: with d = 2, 0b0011111 becomes 0b0011011.
        days[size_t(e.service)] &= uint8_t(~(1 << d));
      }
    }
  }
  return days;
}

bool FeedServiceRange(const GtfsFeed& feed, const std::vector<bool>& used, int& first, int& last) {
  first = INT_MAX;
  last = INT_MIN;
  for (const GtfsCalendar& c : feed.calendars) {
    if (!used[size_t(c.service)] || c.weekdays == 0) continue;
    first = std::min(first, c.start);
    last = std::max(last, c.end);
  }
  for (const GtfsCalendarDate& d : feed.calendarDates) {
    if (!used[size_t(d.service)] || !d.added) continue;
    first = std::min(first, d.day);
    last = std::max(last, d.day);
  }
  // Nothing was counted, or no day lies between the bounds; first and last then hold no usable
  // range.
  if (first > last) return false;
  // feed_info's validity narrows the range when the two overlap.
  int lo = feed.info.start >= 0 ? std::max(first, feed.info.start) : first;
  int hi = feed.info.end >= 0 ? std::min(last, feed.info.end) : last;
  // A validity that misses the services' days altogether is ignored, as it would leave an empty
  // range.
  if (lo <= hi) {
    first = lo;
    last = hi;
  }
  return true;
}

std::array<int, 7> RepresentativeWeek(int first, int last, std::optional<int> weekDate,
                                      std::vector<std::string>& warnings) {
  std::array<int, 7> week{};
  int start;
  if (weekDate) {
    start = *weekDate - WeekdayOfDay(*weekDate);
    if (start < first || start + 6 > last) {
      warnings.push_back("the week of " + FeedDateText(start) + " lies partly outside the days the feed covers (" +
                         FeedDateText(first) + " to " + FeedDateText(last) + ")");
    }
  } else {
    // Moves on to the next Monday: from a Wednesday (2) by 5 days, from a Monday by 7 % 7 = 0.
    start = first + (7 - WeekdayOfDay(first)) % 7;
    if (start + 6 > last) {
      warnings.push_back("the feed covers no whole week (" + FeedDateText(first) + " to " + FeedDateText(last) +
                         "); the seven days from " + FeedDateText(first) + " are taken");
      // Seven days in a row hit each weekday once, so every slot is filled, even with days after
      // `last`.
      for (int i = 0; i < 7; ++i) week[size_t(WeekdayOfDay(first + i))] = first + i;
      return week;
    }
  }
  for (int i = 0; i < 7; ++i) week[size_t(i)] = start + i;
  return week;
}

}  // namespace ruvex
