// The tables of a transit feed (GTFS) that the import uses, read and checked.
// Required files and fields that are missing or broken refuse the feed with
// the file, line and field; broken rows of optional files are skipped with a
// warning. Only the routes that the selection takes, their trips and those
// trips' stop times are kept.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "exchange/gtfs_feed_files.h"
#include "platform/uncleared_allocator.h"

namespace ruvex {

// Dates are day numbers counted from 1970-01-01 (day 0, a Thursday).
int DayFromCivil(int year, int month, int day);
void CivilFromDay(int dayNumber, int& year, int& month, int& day);
// 0 Monday .. 6 Sunday.
int WeekdayOfDay(int dayNumber);
// "20260921" (or "2026-09-21") to a day number; false when it is not a date.
bool ParseFeedDate(std::string_view text, int& dayNumber);
std::string FeedDateText(int dayNumber);  // "2026-09-21"
// "HH:MM:SS" (hours may pass 24 for trips that run past midnight) to
// seconds from the start of the service day; false when it is not a time.
bool ParseFeedTime(std::string_view text, int32_t& seconds);

// The group of a route type: its icon digit and the group's name.
struct RouteTypeGroup {
  int digit;         // 0 subway, 1 rail, 2 tram, 3 bus, 4 trolleybus, 5 cable car, 6 ferry
  const char* name;  // "Subway", "Rail", ...
};
RouteTypeGroup GroupOfRouteType(int routeType);

struct GtfsAgency {
  std::string id, name;
};

struct GtfsRoute {
  std::string id, agencyId, shortName, longName;
  int type = 3;
  bool hasColour = false;
  uint8_t red = 0, green = 0, blue = 0;
};

struct GtfsStop {
  std::string id, code, name, parentId;
  int locationType = 0;
  int parent = -1;  // index of the parent station, -1 = none
  bool hasPosition = false;
  double lat = 0, lon = 0;
};

struct GtfsTrip {
  std::string id, headsign;
  int route = 0;      // index into routes
  int service = 0;    // index into serviceIds
  int direction = -1; // direction_id, -1 when not given
};

struct GtfsStopTime {
  int32_t trip = 0;
  int32_t stop = 0;
  int64_t sequence = 0;
  int32_t arrival = -1;    // seconds; -1 when the feed leaves it empty
  int32_t departure = -1;
  bool passThrough = false;  // neither pickup nor drop-off
  double distance = -1;      // shape_dist_traveled, -1 when not given
  int64_t line = 0;          // line in stop_times.txt
};

// Rows left unset by resize(), for a large table written once, in place,
// by its reading: setting them first would write every row twice, and take
// the page faults of fresh memory on one thread.
using GtfsStopTimeRows = std::vector<GtfsStopTime, UnclearedAllocator<GtfsStopTime>>;

struct GtfsCalendar {
  int service = 0;
  uint8_t weekdays = 0;  // bit d = runs on weekday d (0 Monday)
  int start = 0, end = 0;
};

struct GtfsCalendarDate {
  int service = 0;
  int day = 0;
  bool added = true;  // exception_type 1; 2 removes
};

struct GtfsFrequency {
  int trip = 0;
  int32_t start = 0, end = 0, headway = 0;
};

struct GtfsTransfer {
  int fromStop = 0, toStop = 0;
  int type = 0;
  int32_t minTime = -1;  // seconds, -1 when not given
  int fromTrip = -1, toTrip = -1;  // -1 = any (or a trip outside the selection)
  bool restricted = false;         // tied to particular trips or routes
};

struct GtfsFeedInfo {
  std::string publisher, version;
  int start = -1, end = -1;  // day numbers, -1 when not given
};

struct GtfsFeed {
  std::vector<GtfsAgency> agencies;
  std::vector<GtfsRoute> routes;  // the selected routes only
  std::vector<GtfsStop> stops;
  std::vector<GtfsTrip> trips;    // trips of the selected routes
  GtfsStopTimeRows stopTimes;  // of those trips, ordered by trip and sequence
  std::vector<size_t> tripFirstStopTime;  // per trip: first index into stopTimes; one extra entry at the end
  std::vector<std::string> serviceIds;
  std::vector<GtfsCalendar> calendars;
  std::vector<GtfsCalendarDate> calendarDates;
  std::vector<GtfsFrequency> frequencies;
  std::vector<GtfsTransfer> transfers;
  GtfsFeedInfo info;
  int routesInFeed = 0;  // before the selection
};

// What to take from the feed. Empty lists take everything.
struct GtfsSelection {
  std::vector<std::string> routeTypes;  // route_type numbers or group words ("bus", "rail", ...)
  std::vector<std::string> agencies;    // agency_id or agency_name
  std::vector<std::string> routes;      // route_id, route_short_name or route_long_name
  std::vector<std::string> excludedRoutes;  // the same, left out
};

// How the feed is read: on how many threads at most (0: as many as help,
// ReadThreads()) and, for a large stop_times.txt, in pieces of at least how
// many bytes (0: the default size). Whatever these are, the feed read, its
// warnings and its messages are the same.
struct GtfsReadSettings {
  unsigned threads = 0;
  size_t pieceBytes = 0;
  // Every piece of stop_times.txt read before its trips are looked up, as
  // when trips.txt takes longer to read than stop_times.txt (for tests).
  bool piecesBeforeTrips = false;
};

// Reads and checks the feed. Warnings (skipped rows of optional files) are
// appended to `warnings`.
bool LoadGtfsFeed(const FeedFiles& files, const GtfsSelection& selection, GtfsFeed& feed,
                  std::vector<std::string>& warnings, std::string& error, const GtfsReadSettings& settings = {});

}  // namespace ruvex
