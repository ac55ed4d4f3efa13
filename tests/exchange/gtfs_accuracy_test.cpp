// The accuracy check of imported feeds: the connection scan on hand-made
// timetables (changes, walks, guaranteed transfers; random timetables
// against a plain fixed-point search), the expected journey time over an
// hour, the day's timetable of a real feed slice against its stop times,
// and the comparison with the route search on that slice.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

#include "exchange/gtfs_accuracy.h"
#include "exchange/gtfs_feed.h"
#include "exchange/gtfs_feed_files.h"
#include "exchange/gtfs_mapping.h"
#include "exchange/gtfs_service.h"
#include "network/network.h"
#include "network/network_file.h"
#include "network/network_loader.h"
#include "network/network_writer.h"

namespace ruvex {
namespace {

const std::string kSlice = std::string(RUVEX_TEST_DATA) + "/gtfs/lirr-port-washington";

constexpr int32_t H(int hours, int minutes) { return hours * 3600 + minutes * 60; }

// A run as stations with arrival and departure times.
struct TestRun {
  std::vector<int> stations;
  std::vector<int32_t> arrive, depart;
};

Timetable MakeTimetable(int stations, const std::vector<TestRun>& runs, int32_t change) {
  Timetable tt;
  tt.stationCount = stations;
  tt.runCount = int(runs.size());
  tt.changeSeconds.assign(size_t(stations), change);
  tt.walks.resize(size_t(stations));
  tt.guaranteed.resize(runs.size());
  for (size_t r = 0; r < runs.size(); ++r) {
    for (size_t i = 0; i + 1 < runs[r].stations.size(); ++i)
      tt.connections.push_back({runs[r].depart[i], runs[r].arrive[i + 1], int32_t(r), runs[r].stations[i],
                                runs[r].stations[i + 1]});
  }
  SortTimetable(tt);
  return tt;
}

TestRun Stops(std::vector<int> stations, std::vector<int32_t> times) {
  return TestRun{stations, times, times};
}

TEST(GtfsAccuracy, ConnectionScanChangesWalksAndGuaranteedTransfers) {
  // Stations: 0 A, 1 B, 2 C, 3 D, 4 E.
  std::vector<TestRun> runs = {
      Stops({0, 1, 2}, {H(8, 0), H(8, 10), H(8, 20)}),  // run 0
      Stops({1, 3}, {H(8, 12), H(8, 30)}),              // run 1: two minutes after run 0 reaches B
      Stops({1, 3}, {H(8, 15), H(8, 40)}),              // run 2: five minutes after
      Stops({2, 0}, {H(8, 25), H(8, 50)}),              // run 3: back from C
  };
  Timetable tt = MakeTimetable(5, runs, 180);
  tt.walks[2].push_back({4, 120});  // C to E on foot

  struct Case {
    int from, to;
    int32_t start, arrival;
  } cases[] = {
      {0, 2, H(7, 50), H(8, 20)},       // riding on in the same run
      {0, 3, H(7, 50), H(8, 40)},       // three minutes to change at B: run 1 is missed
      {0, 4, H(7, 50), H(8, 22)},       // the walk after the ride
      {0, 2, H(8, 1), kNeverArrives},   // run 0 is gone
      {1, 3, H(8, 12), H(8, 30)},       // at the station in time: no change time
      {1, 3, H(8, 13), H(8, 40)},
      {3, 0, H(7, 0), kNeverArrives},   // nothing leaves D
      {0, 0, H(9, 0), H(9, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to) + " at " + std::to_string(c.start));
    EXPECT_EQ(c.arrival, EarliestArrival(tt, c.from, c.to, c.start));
  }

  // A change at B that the feed guarantees needs no change time.
  tt.guaranteed[0].push_back({1, 1, H(8, 12)});
  EXPECT_EQ(H(8, 30), EarliestArrival(tt, 0, 3, H(7, 50)));
  // Where no change is possible at all, the rider rides on or stays.
  tt.guaranteed[0].clear();
  tt.changeSeconds[1] = -1;
  EXPECT_EQ(kNeverArrives, EarliestArrival(tt, 0, 3, H(7, 50)));
  EXPECT_EQ(H(8, 20), EarliestArrival(tt, 0, 2, H(7, 50)));
  // A walk from the departure itself.
  tt.walks[0].push_back({1, 600});
  EXPECT_EQ(H(8, 40), EarliestArrival(tt, 0, 3, H(8, 5)));
  EXPECT_EQ(kNeverArrives, EarliestArrival(tt, 0, 3, H(8, 6)));
}

TEST(GtfsAccuracy, ExpectedJourneyOverTheHour) {
  // Every 20 minutes, riding 10: the average wait is 10 minutes.
  std::vector<TestRun> runs;
  for (int m = 0; m <= 80; m += 20) runs.push_back(Stops({0, 1}, {H(8, m), H(8, m + 10)}));
  Timetable tt = MakeTimetable(2, runs, 180);
  double seconds = 0;
  ASSERT_TRUE(ExpectedJourneySeconds(tt, 0, 1, H(8, 0), H(9, 0), seconds));
  EXPECT_NEAR(1200, seconds, 1e-6);
  // Without the runs after 8:40 a rider at 8:41 never gets there.
  runs.resize(3);
  tt = MakeTimetable(2, runs, 180);
  EXPECT_FALSE(ExpectedJourneySeconds(tt, 0, 1, H(8, 0), H(9, 0), seconds));
  ASSERT_TRUE(ExpectedJourneySeconds(tt, 0, 1, H(8, 0), H(8, 40), seconds));
  EXPECT_NEAR(1200, seconds, 1e-6);
  ASSERT_TRUE(ExpectedJourneySeconds(tt, 1, 1, H(8, 0), H(9, 0), seconds));
  EXPECT_EQ(0, seconds);
}

// The earliest arrival by repeating, until nothing changes, "board each run
// at its first stop the rider is ready at, ride it to its end".
int32_t FixedPointArrival(int stations, const std::vector<TestRun>& runs, const std::vector<int32_t>& change,
                          int from, int to, int32_t start) {
  std::vector<int32_t> arrive(size_t(stations), kNeverArrives), ready(size_t(stations), kNeverArrives);
  arrive[size_t(from)] = ready[size_t(from)] = start;
  for (bool changed = true; changed;) {
    changed = false;
    for (const TestRun& r : runs) {
      size_t i = 0;
      while (i + 1 < r.stations.size() && ready[size_t(r.stations[i])] > r.depart[i]) ++i;
      for (size_t j = i + 1; j < r.stations.size(); ++j) {
        int s = r.stations[j];
        if (r.arrive[j] < arrive[size_t(s)]) {
          arrive[size_t(s)] = r.arrive[j];
          ready[size_t(s)] = std::min(ready[size_t(s)], r.arrive[j] + change[size_t(s)]);
          changed = true;
        }
      }
    }
  }
  return arrive[size_t(to)];
}

TEST(GtfsAccuracy, ConnectionScanAgreesWithAPlainSearchAndTheHourWithEverySecond) {
  std::mt19937 random(5);
  for (int round = 0; round < 20; ++round) {
    const int stations = 6;
    std::vector<TestRun> runs;
    for (int r = 0; r < 25; ++r) {
      TestRun run;
      int32_t t = H(7, 30) + int32_t(random() % 7200);
      int length = 2 + int(random() % 4);
      for (int k = 0; k < length; ++k) {
        int s = int(random() % stations);
        if (!run.stations.empty() && run.stations.back() == s) continue;
        run.stations.push_back(s);
        run.arrive.push_back(t);
        t += int32_t(random() % 60);  // dwell
        run.depart.push_back(t);
        t += 60 + int32_t(random() % 900);
      }
      if (run.stations.size() >= 2) runs.push_back(run);
    }
    Timetable tt = MakeTimetable(stations, runs, 0);
    for (int s = 0; s < stations; ++s) tt.changeSeconds[size_t(s)] = int32_t(random() % 400);
    std::vector<int32_t> change = tt.changeSeconds;
    for (int from = 0; from < stations; ++from) {
      for (int to = 0; to < stations; ++to) {
        for (int32_t start = H(7, 30); start < H(9, 30); start += 397) {
          ASSERT_EQ(FixedPointArrival(stations, runs, change, from, to, start), EarliestArrival(tt, from, to, start))
              << round << ": " << from << " to " << to << " at " << start;
        }
        // The exact average over the hour against one over every second:
        // the arrival changes at whole seconds, and over (m, m + 1] it is
        // the arrival from m + 1.
        double exact = 0;
        if (from == to || !ExpectedJourneySeconds(tt, from, to, H(8, 0), H(8, 30), exact)) continue;
        double sum = 0;
        for (int32_t m = H(8, 0); m < H(8, 30); ++m) sum += EarliestArrival(tt, from, to, m + 1) - (m + 0.5);
        EXPECT_NEAR(sum / 1800, exact, 1e-6) << round << ": " << from << " to " << to;
      }
    }
  }
}

// Loads the slice and imports it into `net`.
struct Slice {
  GtfsFeed feed;
  GtfsImportReport report;
  explicit Slice(const GtfsImportOptions& options = {}) {
    FeedFiles files;
    std::vector<std::string> warnings;
    std::string error;
    EXPECT_TRUE(files.Open(kSlice, error)) << error;
    EXPECT_TRUE(LoadGtfsFeed(files, {}, feed, warnings, error)) << error;
    NetworkSource source;
    EXPECT_TRUE(BuildNetworkFromFeed(feed, options, source, report, error)) << error;
    std::vector<uint8_t> bytes = WriteNetworkFile(source, &error);
    std::optional<NetworkFile> file = NetworkFileFromBytes(bytes.data(), bytes.size());
    EXPECT_TRUE(file && LoadNetworkBytes(*file, u"\\slice.pdb").ok());
  }
  int Station(const char16_t* name) const {
    for (int s = 0; s < net.stationCount; ++s)
      if (net.stationNames[size_t(s)] == name) return s;
    return -1;
  }
  int Stop(const std::string& id) const {
    for (size_t k = 0; k < feed.stops.size(); ++k)
      if (feed.stops[k].id == id) return int(k);
    return -1;
  }
};

TEST(GtfsAccuracy, DayTimetableOfARealSliceFollowsItsStopTimes) {
  Slice slice;
  int day;
  ASSERT_TRUE(ParseFeedDate("2026-09-21", day));
  Timetable tt = BuildDayTimetable(slice.feed, day, slice.report.stopStations, net.stationCount, 180);
  const int pws = slice.Stop("171"), pdm = slice.Stop("162");  // Port Washington, Plandome
  ASSERT_GE(pws, 0);
  ASSERT_GE(pdm, 0);
  const int from = slice.report.stopStations[size_t(pws)], to = slice.report.stopStations[size_t(pdm)];
  ASSERT_EQ(from, slice.Station(u"Port Washington"));
  ASSERT_EQ(to, slice.Station(u"Plandome"));

  // The trips of the day between Port Washington and Plandome, read
  // straight from the stop times: the two are next to each other, so no
  // change helps.
  std::vector<bool> on = ServicesOnDay(slice.feed, day);
  auto ridesOf = [&](int a, int b) {
    std::vector<std::pair<int32_t, int32_t>> rides;  // departure, arrival
    for (size_t k = 0; k < slice.feed.trips.size(); ++k) {
      if (!on[size_t(slice.feed.trips[k].service)]) continue;
      int32_t leave = -1;
      for (size_t i = slice.feed.tripFirstStopTime[k]; i < slice.feed.tripFirstStopTime[k + 1]; ++i) {
        const GtfsStopTime& st = slice.feed.stopTimes[i];
        if (st.stop == a) leave = st.departure;
        if (st.stop == b && leave >= 0) rides.push_back({leave, st.arrival});
      }
    }
    return rides;
  };
  const auto rides = ridesOf(pws, pdm);
  ASSERT_GT(rides.size(), 10u);
  for (int hour : {6, 8, 13, 18, 22}) {
    SCOPED_TRACE(hour);
    // The arrival is a step function of the start that changes at whole
    // seconds; over (m - 1, m] it is the arrival from m.
    double sum = 0;
    for (int32_t m = H(hour, 0); m <= H(hour + 1, 0); ++m) {
      int32_t best = kNeverArrives;
      for (auto [leave, arrive] : rides) {
        if (leave >= m) best = std::min(best, arrive);
      }
      ASSERT_NE(kNeverArrives, best);
      ASSERT_EQ(best, EarliestArrival(tt, from, to, m)) << m;
      if (m > H(hour, 0)) sum += best - (m - 0.5);
    }
    double exact = 0;
    ASSERT_TRUE(ExpectedJourneySeconds(tt, from, to, H(hour, 0), H(hour + 1, 0), exact));
    EXPECT_NEAR(sum / 3600, exact, 1e-6);
  }
  // Trips of the day that run past midnight count on the next day's clock.
  const auto back = ridesOf(pdm, pws);
  auto late = std::find_if(back.begin(), back.end(), [](auto r) { return r.first >= H(24, 0); });
  ASSERT_NE(back.end(), late);
  Timetable next = BuildDayTimetable(slice.feed, day + 1, slice.report.stopStations, net.stationCount, 180);
  EXPECT_EQ(late->second - H(24, 0), EarliestArrival(next, to, from, late->first - H(24, 0)));
}

// Weekday hours: one waiting time a record serves the whole week, and at
// weekends, when the branch runs half as often, routes come out shorter.
TEST(GtfsAccuracy, RoutesOfARealSliceTakeAboutAsLongAsItsTimetable) {
  Slice slice;
  std::string error;
  struct Case {
    const char* date;
    int hour;
  } cases[] = {{"2026-09-21", 8}, {"2026-09-21", 13}, {"2026-09-21", 18}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.date) + " " + std::to_string(c.hour));
    AccuracyOptions options;
    int day;
    ASSERT_TRUE(ParseFeedDate(c.date, day));
    options.date = day;
    options.hour = c.hour;
    options.pairs = 12;
    options.seed = 3;
    AccuracyReport report;
    ASSERT_TRUE(MeasureGtfsAccuracy(slice.feed, options, report, error)) << error;
    EXPECT_EQ(15, report.stationsMapped);
    EXPECT_EQ(0, report.stationsUnmapped);
    ASSERT_EQ(12u, report.pairs.size());
    EXPECT_GE(report.compared, 10);
    for (const AccuracyPair& p : report.pairs) {
      EXPECT_NE(p.from, p.to);
      if (p.ratio > 0) {
        EXPECT_GT(p.timetableSeconds, 0);
        EXPECT_DOUBLE_EQ(p.ratio, p.routeSeconds / p.timetableSeconds);
      }
    }
    EXPECT_NEAR(1.0, report.median, 0.15);
    EXPECT_GE(report.p90, report.median);
  }
  // The search ran as at the day and hour asked for and left the selection as it was.
  AccuracyOptions all;
  all.pairs = 1000;
  AccuracyReport every;
  ASSERT_TRUE(MeasureGtfsAccuracy(slice.feed, all, every, error)) << error;
  EXPECT_EQ(15u * 14u, every.pairs.size());
  EXPECT_EQ(slice.report.week[0], every.dayNumber);
}

}  // namespace
}  // namespace ruvex
