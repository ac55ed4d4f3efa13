// Service days of a transit feed: which days a service runs, the range of
// days the feed covers and the representative week that the network's
// service hours are taken from.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "exchange/gtfs_feed.h"

namespace ruvex {

// Whether each service runs on a day (calendar.txt, then the exceptions of
// calendar_dates.txt).
std::vector<bool> ServicesOnDay(const GtfsFeed& feed, int dayNumber);

// Per service, the weekdays of `week` (indexed by weekday, 0 Monday) on
// which it runs, as bits (bit d: weekday d), as ServicesOnDay tells for each
// day: one pass over the calendars and their exceptions.
std::vector<uint8_t> WeekServiceDays(const GtfsFeed& feed, const std::array<int, 7>& week);

// The first and last day on which any of the used services runs, narrowed
// to feed_info's validity when it gives one. False when none runs at all.
bool FeedServiceRange(const GtfsFeed& feed, const std::vector<bool>& usedServices, int& first, int& last);

// The seven days of the representative week, indexed by weekday (0 Monday).
// With `weekDate` the week (Monday to Sunday) holding that day; otherwise the
// first Monday-to-Sunday week that lies wholly in the range, or, when the
// range is shorter, the seven days from its first day. A note goes to
// `warnings` when the chosen week lies partly outside the range.
std::array<int, 7> RepresentativeWeek(int first, int last, std::optional<int> weekDate,
                                      std::vector<std::string>& warnings);

}  // namespace ruvex
