// Waiting times of imported line records: the typical headway of all the
// runs that serve a record's stops, from the departures of a representative
// week.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace ruvex {

// A trip of the week, as the waiting times see it.
struct WaitTrip {
  std::span<const int> stations;    // in riding order; -1 for a stop without a station
  std::span<const int32_t> depart;  // seconds from the start of its service day, per stop
  uint8_t days = 0;                 // bit d: it runs on day d of the week
  std::span<const int32_t> shifts;  // start of each of its runs relative to its timetable
  int pattern = -1;                 // trips of one number (below the trip count) stop at the same
                                    // stations; -1 when not known
};

// A line record: its stations in order, and whether it is also ridden the
// other way.
struct WaitRecord {
  std::span<const int> stations;
  bool twoWay = false;
};

// Per record, the typical time between two runs that a rider at its stops
// can take to another of its stops. For two stations, the gap is the median
// gap between the distinct departures of the week from the first of every
// run that stops there and later at the second; a record's headway is the
// median of those gaps over its pairs of stops, in each direction it runs
// (from at most 24 boarding stops, spread evenly, to each later station
// once). -1 when no pair has two departures. Stations lie in
// [0, stationCount); the boarding stations are shared out among `threads`
// threads (at most kMaxBuildThreads), with the same result whatever their
// number.
std::vector<double> RecordHeadways(std::span<const WaitTrip> trips, std::span<const WaitRecord> records,
                                   int stationCount, unsigned threads);

// The departures of the week at all the trips' stops: the work of the
// headways, for choosing their thread count, a thread for each
// kDeparturesPerWaitThread of them (about a tenth of a millisecond).
size_t WaitDepartures(std::span<const WaitTrip> trips);
inline constexpr size_t kDeparturesPerWaitThread = 6000;

// Called with the inputs of every RecordHeadways call while it is set, so
// that a benchmark can time the waits alone on the inputs of a real build.
using WaitInputsObserver = void (*)(std::span<const WaitTrip> trips, std::span<const WaitRecord> records,
                                    int stationCount);
void ObserveWaitInputs(WaitInputsObserver observer);

}  // namespace ruvex
