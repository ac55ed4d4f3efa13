// Turning a transit feed into a network source: stations from the feed's
// stations and platforms, line records from the stop patterns of its routes,
// riding and waiting times from the timetable, service hours from the trips
// of one representative week, and the connections between the lines.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "exchange/gtfs_feed.h"
#include "exchange/gtfs_feed_files.h"
#include "network/network_source.h"
#include "network/network_writer.h"

namespace ruvex {

struct GtfsImportOptions {
  GtfsSelection selection;
  std::optional<int> weekDate;  // a day of the representative week; none = the first whole week
  std::string title;            // empty = from the feed
  int changeSeconds = 180;      // change time where transfers.txt gives none
  std::optional<int> changeLimit;  // none = what the network's journeys need, at least 3
  bool utf16 = true;
  std::string codePage;         // narrow texts: empty = the device's ANSI code page
  int minTrips = 1;             // stop patterns with fewer trips in the week are left out
  double mergeDistance = 200;   // metres within which stations of one name are one station; 0 = never
  uint64_t maxUnzippedBytes = kDefaultMaxUnzippedBytes;  // what may be inflated from a zip file
};

// What one line record was made from, for the report and for checks.
struct GtfsRecordInfo {
  int route = 0;               // index into the feed's routes
  uint8_t kind = 'a';
  int trips = 0;               // trips in the representative week (both ways for a two-way record)
  int stops = 0;
  std::vector<int> stopPositions;   // position of each stop in the record
  std::vector<int> scheduledHops;   // typical scheduled seconds of each hop
  int headwaySeconds = 0;      // typical headway of the runs serving its stops (the waiting time's);
                               // 0 when it is not known
};

struct GtfsImportReport {
  std::array<int, 7> week{};   // day numbers of the representative week, Monday first
  int routes = 0;              // routes that became public lines
  int tripsInWeek = 0;
  int patterns = 0;            // distinct stop patterns before merging
  int stations = 0, lineRecords = 0, connections = 0, stationLinks = 0;
  int neededChanges = -1;      // changes the hardest journey needs; -1 when no two stations are linked
  uint8_t changeLimit = 3;
  std::vector<GtfsRecordInfo> records;
  std::vector<int> stationStops;  // per station: one feed stop it stands for
  std::vector<int> stopStations;  // per feed stop: its station, -1 when it has none
  // Per trip of the week and each stop after its first: how far the riding
  // time on its record is from the scheduled one, in seconds.
  std::vector<int32_t> rideDeviations;
  std::vector<std::string> warnings;
};

// The times of the trip whose stop times are stopTimes[first, end), with
// the stops the feed leaves untimed filled in (by distance travelled where
// given, else evenly). False with `problem` set when the times go back.
bool TripTimes(const GtfsFeed& feed, size_t first, size_t end, std::vector<int32_t>& arrive,
               std::vector<int32_t>& depart, std::string& problem);

// Builds the network source. False with `error` set when the feed does not
// fit the network's bounds or holds nothing to take. The build counts the
// connections as stored; `stored`, when given, receives them, for writing
// the network file without making them again.
bool BuildNetworkFromFeed(const GtfsFeed& feed, const GtfsImportOptions& options, NetworkSource& source,
                          GtfsImportReport& report, std::string& error, BuiltConnections* stored = nullptr);

// Time spent in each step of the builds so far, in microseconds, for the
// build benchmarks (a clock read per step; nothing else depends on it).
enum GtfsBuildStep : unsigned {
  kStepTrips, kStepStations, kStepPlans, kStepNumbers, kStepRecords, kStepConnections,
  kStepChangeLimit, kStepWaits, kStepHeadways, kStepProperties,
  kStepWaitsBeside,  // the waiting times' own time, beside steps 5 to 7 (kStepWaits: the wait after them)
  kGtfsBuildSteps
};
struct GtfsBuildStepTimes {
  std::array<double, kGtfsBuildSteps> micros{};
  int builds = 0;
};
extern GtfsBuildStepTimes gtfsBuildStepTimes;
const char* GtfsBuildStepName(GtfsBuildStep step);

// Reads the feed at `path` (folder or zip) and builds the network source.
bool ImportGtfsFeed(const std::string& path, const GtfsImportOptions& options, NetworkSource& source,
                    GtfsImportReport& report, std::string& error, BuiltConnections* stored = nullptr);

}  // namespace ruvex
