// How well an imported feed routes: for random pairs of stations, the
// fastest time that the route search gives on the loaded network against
// the journey time that the feed's own timetable gives for the same day and
// hour, found by a connection scan over the day's stop times.
//
// The timetable's journey time is the expected one for a rider who comes to
// the departure station at a random moment of the hour: the average, over
// every moment m in [H:00, H+1:00), of (earliest arrival when starting at m)
// - m. It holds the wait for the first vehicle, as the network's time holds
// its waiting time.
#pragma once
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "exchange/gtfs_feed.h"
#include "exchange/gtfs_mapping.h"

namespace ruvex {

inline constexpr int32_t kNeverArrives = std::numeric_limits<int32_t>::max();

// One vehicle run from one station to the next.
struct TimetableConnection {
  int32_t depart = 0, arrive = 0;  // seconds from midnight of the day (may be negative or pass 24:00)
  int32_t run = 0;                 // the vehicle run it belongs to
  int32_t from = 0, to = 0;        // stations
};

struct TimetableWalk {
  int32_t to = 0;
  int32_t seconds = 0;
};

// A change to another run that the feed guarantees whatever the change time
// (a timed or in-seat transfer): arriving at `station`, run `run` can be
// taken on when it leaves there at `depart` or later.
struct GuaranteedChange {
  int32_t station = 0;
  int32_t run = 0;
  int32_t depart = 0;
};

struct Timetable {
  int stationCount = 0;
  int runCount = 0;
  std::vector<TimetableConnection> connections;  // by departure (then arrival, run, order on the run)
  std::vector<int32_t> changeSeconds;            // per station: time to change there; -1 = no change
  std::vector<std::vector<TimetableWalk>> walks; // per station: walks to other stations
  std::vector<std::vector<GuaranteedChange>> guaranteed;  // per run
};

// Sorts the connections as the scan needs them.
void SortTimetable(Timetable& timetable);

// The earliest arrival at `to` for a rider at `from` at `start`, or
// kNeverArrives. Riding on in the same run needs no time; changing runs at
// a station needs its change time after the arrival, a walk its seconds.
int32_t EarliestArrival(const Timetable& timetable, int from, int to, int32_t start);

// The average over the moments of [begin, end) of (earliest arrival - the
// moment). False when from some moment the arrival is never reached.
bool ExpectedJourneySeconds(const Timetable& timetable, int from, int to, int32_t begin, int32_t end,
                            double& seconds);

// The timetable of one service day (with the runs of the day before that
// pass midnight, and of the day after, for late riders). `stopStation` maps
// each feed stop to a station (-1: not taken); changes take the largest
// min_transfer_time that transfers.txt gives for a station, else
// `changeSeconds`; none where it forbids them; walks between stations it
// links take min_transfer_time, else the walk at 1.2 m/s (at least
// `changeSeconds`).
Timetable BuildDayTimetable(const GtfsFeed& feed, int dayNumber, const std::vector<int>& stopStation,
                            int stationCount, int changeSeconds);

struct AccuracyOptions {
  std::optional<int> date;  // the day of the check; none = the Monday of the week the import takes
  int hour = 8;           // departures in [hour:00, hour+1:00)
  int pairs = 200;
  uint32_t seed = 1;
  GtfsImportOptions import;  // as the network was imported (selection, merge distance, change time)
};

struct AccuracyPair {
  int from = 0, to = 0;       // stations of the loaded network
  int routeSeconds = -1;      // the Fastest itinerary's time; -1 when the search found none
  double timetableSeconds = -1;  // expected journey time; -1 when the timetable never gets there
  double ratio = 0;           // route / timetable when both are known
};

struct AccuracyReport {
  int dayNumber = 0;             // the day compared
  int stationsMapped = 0, stationsUnmapped = 0;
  int routeUnreachable = 0;      // pairs without a route (the timetable has a journey)
  int timetableUnreachable = 0;  // pairs without a journey (the search has a route)
  int bothUnreachable = 0;
  int compared = 0;
  double median = 0, p90 = 0;    // of the ratios
  std::vector<AccuracyPair> pairs;  // every pair drawn
};

// Compares the loaded network (`net`) with the feed it was imported from.
// Network stations are found in the feed by the names the import gives
// them, importing the feed again for the week of the day checked. False with `error` set when the feed cannot be imported again or no
// two stations can be mapped.
bool MeasureGtfsAccuracy(const GtfsFeed& feed, const AccuracyOptions& options, AccuracyReport& report,
                         std::string& error);

// The median and the 90th percentile (nearest rank) of the values.
double MedianOf(std::vector<double> values);
double Percentile90Of(std::vector<double> values);

}  // namespace ruvex
