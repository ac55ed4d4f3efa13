// Record headways against a plain reference that works every pair of
// stations out on its own from every trip (the straightforward reading of
// what the waits are), on small timetables that each hold one hard case and
// on random ones, with one thread and with several.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "exchange/gtfs_median.h"
#include "exchange/gtfs_waits.h"

namespace ruvex {
namespace {

struct Trip {
  std::vector<int> stations;
  std::vector<int32_t> depart;
  uint8_t days = 0x1F;
  std::vector<int32_t> shifts{0};
  int pattern = -1;
};

struct Record {
  std::vector<int> stations;
  bool twoWay = false;
};

struct Timetable {
  std::vector<Trip> trips;
  std::vector<Record> records;
  int stations = 0;
};

// The median gap between the distinct departures of the week from `from`
// of every run that stops there and later at `to`.
double ReferencePairGap(const std::vector<Trip>& trips, int from, int to) {
  std::vector<double> times;
  for (const Trip& t : trips) {
    for (size_t k = 0; k < t.stations.size(); ++k) {
      if (t.stations[k] != from) continue;
      if (std::find(t.stations.begin() + long(k) + 1, t.stations.end(), to) == t.stations.end()) continue;
      for (int d = 0; d < 7; ++d) {
        if (!(t.days >> d & 1)) continue;
        for (int32_t shift : t.shifts) times.push_back(d * 86400.0 + shift + t.depart[k]);
      }
    }
  }
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  std::vector<double> gaps;
  for (size_t i = 1; i < times.size(); ++i) gaps.push_back(times[i] - times[i - 1]);
  return Median(gaps);
}

std::vector<double> ReferenceHeadways(const Timetable& t) {
  std::vector<double> result;
  for (const Record& r : t.records) {
    std::vector<double> values;
    for (int way = 0; way < (r.twoWay ? 2 : 1); ++way) {
      std::vector<int> stops = r.stations;
      if (way == 1) std::reverse(stops.begin(), stops.end());
      const size_t n = stops.size();
      const size_t step = std::max<size_t>(1, (n - 1 + 23) / 24);
      for (size_t i = 0; i + 1 < n; i += step) {
        std::vector<int> asked{stops[i]};
        for (size_t j = i + 1; j < n; ++j) {
          if (std::find(asked.begin(), asked.end(), stops[j]) != asked.end()) continue;
          asked.push_back(stops[j]);
          const double gap = ReferencePairGap(t.trips, stops[i], stops[j]);
          if (gap >= 0) values.push_back(gap);
        }
      }
    }
    result.push_back(Median(values));
  }
  return result;
}

std::vector<double> Headways(const Timetable& t, unsigned threads) {
  std::vector<WaitTrip> trips;
  for (const Trip& x : t.trips) trips.push_back({x.stations, x.depart, x.days, x.shifts, x.pattern});
  std::vector<WaitRecord> records;
  for (const Record& r : t.records) records.push_back({r.stations, r.twoWay});
  return RecordHeadways(trips, records, t.stations, threads);
}

// Runs of one stop sequence, `every` seconds apart from `first`, `runs`
// times, `hop` seconds between stops.
void AddRuns(Timetable& t, const std::vector<int>& stations, int32_t first, int32_t every, int runs, int32_t hop,
             uint8_t days = 0x1F) {
  for (int k = 0; k < runs; ++k) {
    Trip trip;
    trip.stations = stations;
    trip.days = days;
    for (size_t i = 0; i < stations.size(); ++i) trip.depart.push_back(first + k * every + int32_t(i) * hop);
    t.trips.push_back(std::move(trip));
  }
}

TEST(GtfsWaits, SmallTimetablesMatchThePlainReference) {
  struct Case {
    const char* name;
    Timetable timetable;
    std::vector<double> expected;  // the headways, where a case pins them; else only the reference's
  };
  std::vector<Case> cases;
  {
    Case c{"every ten minutes, one way", {}, {600}};
    AddRuns(c.timetable, {0, 1, 2, 3}, 6 * 3600, 600, 30, 120);
    c.timetable.records = {{{0, 1, 2, 3}, false}};
    c.timetable.stations = 4;
    cases.push_back(std::move(c));
  }
  {
    Case c{"ties: two trips at the same times count once", {}, {600}};
    AddRuns(c.timetable, {0, 1, 2}, 6 * 3600, 600, 10, 120);
    AddRuns(c.timetable, {0, 1, 2}, 6 * 3600, 600, 10, 120);
    c.timetable.records = {{{0, 1, 2}, false}};
    c.timetable.stations = 3;
    cases.push_back(std::move(c));
  }
  {
    Case c{"a single departure in the week has no gap", {}, {-1}};
    AddRuns(c.timetable, {0, 1, 2}, 8 * 3600, 600, 1, 120, 0x01);
    c.timetable.records = {{{0, 1, 2}, false}};
    c.timetable.stations = 3;
    cases.push_back(std::move(c));
  }
  {
    Case c{"service past midnight, Sunday to Monday", {}, {}};
    AddRuns(c.timetable, {0, 1, 2}, 23 * 3600, 1200, 8, 300, 0x7F);  // runs until 25:20
    c.timetable.records = {{{0, 1, 2}, false}};
    c.timetable.stations = 3;
    cases.push_back(std::move(c));
  }
  {
    Case c{"frequencies: one timetable shifted", {}, {300}};
    Trip trip{{0, 1, 2, 3}, {0, 90, 200, 330}, 0x1F, {}};
    for (int32_t s = 5 * 3600; s < 9 * 3600; s += 300) trip.shifts.push_back(s);
    c.timetable.trips.push_back(trip);
    c.timetable.records = {{{0, 1, 2, 3}, false}};
    c.timetable.stations = 4;
    cases.push_back(std::move(c));
  }
  {
    Case c{"days without service, and a record nobody rides", {}, {}};
    AddRuns(c.timetable, {0, 1, 2}, 6 * 3600, 900, 20, 120, 0x00);
    AddRuns(c.timetable, {0, 1, 2}, 7 * 3600, 450, 10, 120, 0x60);
    c.timetable.records = {{{0, 1, 2}, false}, {{3, 4}, false}};
    c.timetable.stations = 5;
    cases.push_back(std::move(c));
  }
  {
    Case c{"a trunk shared by two branches, both ways", {}, {}};
    AddRuns(c.timetable, {0, 1, 2, 3, 4}, 6 * 3600, 600, 20, 120);
    AddRuns(c.timetable, {0, 1, 2, 5, 6}, 6 * 3600 + 300, 900, 14, 150);
    AddRuns(c.timetable, {4, 3, 2, 1, 0}, 6 * 3600 + 60, 600, 20, 120);
    AddRuns(c.timetable, {6, 5, 2, 1, 0}, 6 * 3600 + 200, 900, 14, 150);
    AddRuns(c.timetable, {0, 2, 4}, 7 * 3600 + 30, 1800, 5, 200);  // an express on the trunk
    c.timetable.records = {{{0, 1, 2, 3, 4}, true}, {{0, 1, 2, 5, 6}, true}, {{0, 2, 4}, false}};
    c.timetable.stations = 7;
    cases.push_back(std::move(c));
  }
  {
    Case c{"a loop passes its first station twice", {}, {}};
    AddRuns(c.timetable, {0, 1, 2, 3, 0, 1}, 6 * 3600, 720, 15, 180);
    c.timetable.records = {{{0, 1, 2, 3, 0, 1}, false}};
    c.timetable.stations = 4;
    cases.push_back(std::move(c));
  }
  {
    // Only the hops have more than one departure, each its own headway, so
    // that the record's median shows which stops were boarded at.
    Case c{"a long record boards at every third stop", {}, {}};
    std::vector<int> line;
    for (int s = 0; s < 50; ++s) line.push_back(s);
    AddRuns(c.timetable, line, 5 * 3600, 480, 1, 90, 0x01);
    for (int s = 0; s + 1 < 50; ++s) AddRuns(c.timetable, {s, s + 1}, 6 * 3600 + s, s % 3 ? 120 : 600, 6, 90);
    c.timetable.records = {{line, true}};
    c.expected = {600};
    c.timetable.stations = 50;
    cases.push_back(std::move(c));
  }
  {
    Case c{"stops without a station are passed over", {}, {}};
    AddRuns(c.timetable, {0, -1, 1, 2}, 6 * 3600, 600, 12, 100);
    c.timetable.records = {{{0, 1, 2}, false}};
    c.timetable.stations = 3;
    cases.push_back(std::move(c));
  }
  {
    // Times of day past the end of the next day sort the station's week as
    // it is; the daily trips boarded there go the same way.
    Case c{"a run of more than two days beside daily ones", {}, {}};
    AddRuns(c.timetable, {0, 1, 2}, 6 * 3600, 600, 12, 120);
    AddRuns(c.timetable, {3, 0, 2}, 46 * 3600, 900, 12, 1800, 0x15);  // from 46:00 to past 54:00
    c.timetable.trips.push_back({{0, 2}, {-3600, -3000}, 0x02, {0}});  // before the day's start
    c.timetable.records = {{{0, 1, 2}, false}, {{3, 0, 2}, true}};
    c.timetable.stations = 4;
    cases.push_back(std::move(c));
  }
  {
    // Each trip its own sequence, all of them boarded at station 0: too
    // many rows of distinct times for the station to count its week in
    // bits.
    Case c{"thousands of sequences with one departure each at one station", {}, {60}};
    for (int k = 0; k < 5000; ++k) {
      const int32_t minute = 60 * (k % 1440);
      c.timetable.trips.push_back({{0, 1, 2 + k}, {minute, minute + 60, minute + 120}, uint8_t(1 << (k / 1440)), {0}});
    }
    c.timetable.records = {{{0, 1}, false}};
    c.timetable.stations = 5002;
    cases.push_back(std::move(c));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> reference = ReferenceHeadways(c.timetable);
    if (!c.expected.empty()) {
      EXPECT_EQ(c.expected, reference);
    }
    EXPECT_EQ(reference, Headways(c.timetable, 1));
    EXPECT_EQ(reference, Headways(c.timetable, 4));
  }
}

// Random timetables over a few stations: sequences that share, skip and
// repeat stations, irregular times with ties, runs past midnight, a few
// frequencies, random days; the records some of the sequences. The trips of
// some sequences are numbered as one pattern (of one sequence, or two
// patterns of it), those of others not.
Timetable RandomTimetable(std::mt19937& random, int maxSequences = 6, int maxTrips = 40) {
  Timetable t;
  t.stations = 3 + int(random() % 10);
  const int sequences = 1 + int(random() % unsigned(maxSequences));
  for (int q = 0; q < sequences; ++q) {
    std::vector<int> stations;
    const int length = 2 + int(random() % 8);
    for (int i = 0; i < length; ++i) stations.push_back(int(random() % unsigned(t.stations)));
    if (random() % 4 == 0) stations[random() % stations.size()] = -1;
    const int trips = 1 + int(random() % unsigned(maxTrips));
    const int numbering = int(random() % 3);  // none, one pattern, two patterns
    for (int k = 0; k < trips; ++k) {
      Trip trip;
      trip.stations = stations;
      if (numbering > 0) trip.pattern = 2 * q + (numbering == 2 ? k % 2 : 0);
      int32_t at = int32_t(random() % (30 * 3600));
      at -= at % 60 * int32_t(random() % 2);  // whole minutes, often, so that times tie
      for (size_t i = 0; i < stations.size(); ++i) {
        trip.depart.push_back(at);
        at += int32_t(random() % 400);
      }
      trip.days = uint8_t(random() % 128);
      if (random() % 8 == 0) {
        trip.shifts.clear();
        const int32_t every = 60 + int32_t(random() % 1200);
        for (int32_t s = 0; s < 4 * 3600; s += every) trip.shifts.push_back(s);
      }
      t.trips.push_back(std::move(trip));
    }
    if (random() % 3 != 0) {
      std::vector<int> record;
      for (int s : stations) {
        if (s >= 0) record.push_back(s);
      }
      t.records.push_back({record, random() % 2 == 0});
    }
  }
  return t;
}

TEST(GtfsWaits, RandomTimetablesMatchThePlainReferenceOnAnyThreadCount) {
  std::mt19937 random(20261225);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const Timetable t = RandomTimetable(random);
    const std::vector<double> reference = ReferenceHeadways(t);
    ASSERT_EQ(reference, Headways(t, 1));
    ASSERT_EQ(reference, Headways(t, 3));
  }
}

// Many sequences of few trips (some running on no day): the threads take
// them in ranges of unequal length.
TEST(GtfsWaits, ManySequencesMatchThePlainReference) {
  std::mt19937 random(20261231);
  for (int round = 0; round < 16; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const Timetable t = RandomTimetable(random, 60, 6);
    const std::vector<double> reference = ReferenceHeadways(t);
    for (unsigned threads : {1u, 2u, 5u, 8u}) ASSERT_EQ(reference, Headways(t, threads)) << threads << " threads";
  }
}

// Timetables in whole minutes or half minutes (as most feeds keep them),
// whose stations count their week in those units; in some, one trip keeps
// its seconds, so that the stations it serves take the other way beside
// those that count in units.
TEST(GtfsWaits, TimetablesInWholeMinutesOrHalvesMatchThePlainReference) {
  std::mt19937 random(20261229);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Timetable t = RandomTimetable(random);
    const int32_t unit = round % 2 ? 60 : 30;
    const size_t keeps = round % 3 == 0 ? random() % t.trips.size() : t.trips.size();
    for (size_t k = 0; k < t.trips.size(); ++k) {
      if (k == keeps) continue;
      for (int32_t& d : t.trips[k].depart) d -= d % unit;
      for (int32_t& shift : t.trips[k].shifts) shift -= shift % unit;
    }
    const std::vector<double> reference = ReferenceHeadways(t);
    ASSERT_EQ(reference, Headways(t, 1));
    ASSERT_EQ(reference, Headways(t, 3));
  }
}

}  // namespace
}  // namespace ruvex
