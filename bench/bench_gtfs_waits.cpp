// The waiting times of an import on their own: the inputs of the waits of
// one real build (its trips of the week as stations and times, its line
// records) are taken once, then each round works the record headways out
// from them again, on the thread count the benchmark's argument gives. The
// counters give the first round, the median, the 99th percentile and the
// maximum.
//
// Feeds: the slice of the Long Island Rail Road feed in tests/data, and the
// feed folder named by $RUVEX_BENCH_GTFS_FEED when it is set.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "exchange/gtfs_feed.h"
#include "exchange/gtfs_feed_files.h"
#include "exchange/gtfs_mapping.h"
#include "exchange/gtfs_waits.h"
#include "gtfs_plain_read.h"

namespace ruvex {
namespace {

using bench::Percentile;

// Owned copies of the inputs of the last RecordHeadways call.
struct TakenInputs {
  std::vector<std::vector<int>> stations, recordStations;
  std::vector<std::vector<int32_t>> depart, shifts;
  std::vector<WaitTrip> trips;
  std::vector<WaitRecord> records;
  int stationCount = 0;
};

TakenInputs taken;

void Take(std::span<const WaitTrip> trips, std::span<const WaitRecord> records, int stationCount) {
  taken = TakenInputs{};
  taken.stationCount = stationCount;
  for (const WaitTrip& t : trips) {
    taken.stations.emplace_back(t.stations.begin(), t.stations.end());
    taken.depart.emplace_back(t.depart.begin(), t.depart.end());
    taken.shifts.emplace_back(t.shifts.begin(), t.shifts.end());
  }
  for (const WaitRecord& r : records) taken.recordStations.emplace_back(r.stations.begin(), r.stations.end());
  for (size_t k = 0; k < trips.size(); ++k) {
    taken.trips.push_back({taken.stations[k], taken.depart[k], trips[k].days, taken.shifts[k], trips[k].pattern});
  }
  for (size_t k = 0; k < records.size(); ++k) taken.records.push_back({taken.recordStations[k], records[k].twoWay});
}

void WaitsOfFeed(benchmark::State& state, const std::string& path) {
  using Clock = std::chrono::steady_clock;
  FeedFiles files;
  GtfsFeed feed;
  std::vector<std::string> warnings;
  std::string error;
  NetworkSource source;
  GtfsImportReport report;
  ObserveWaitInputs(Take);
  const bool built = files.Open(path, error) && LoadGtfsFeed(files, {}, feed, warnings, error) &&
                     BuildNetworkFromFeed(feed, {}, source, report, error);
  ObserveWaitInputs(nullptr);
  if (!built) {
    state.SkipWithError(("feed refused: " + error).c_str());
    for (auto _ : state) {
    }
    return;
  }
  const unsigned threads = unsigned(state.range(0));
  std::vector<double> times;
  for (auto _ : state) {
    auto t0 = Clock::now();
    std::vector<double> headways = RecordHeadways(taken.trips, taken.records, taken.stationCount, threads);
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(headways.data());
    times.push_back(std::chrono::duration<double>(t1 - t0).count());
    state.SetIterationTime(times.back());
  }
  state.counters["waits_first_ms"] = times.front() * 1000;
  state.counters["waits_ms"] = Percentile(times, 0.5) * 1000;
  state.counters["waits_p99_ms"] = Percentile(times, 0.99) * 1000;
  state.counters["waits_max_ms"] = Percentile(times, 1.0) * 1000;
  state.counters["departures"] = double(WaitDepartures(taken.trips));
}

void BM_GtfsWaitsLirrSlice(benchmark::State& state) {
  WaitsOfFeed(state, std::string(RUVEX_TEST_DATA) + "/gtfs/lirr-port-washington");
}
BENCHMARK(BM_GtfsWaitsLirrSlice)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200)->Arg(1)->Arg(8);

void BM_GtfsWaitsNamedFeed(benchmark::State& state) {
  const char* path = std::getenv("RUVEX_BENCH_GTFS_FEED");
  if (!path || !*path) {
    state.SkipWithError("set RUVEX_BENCH_GTFS_FEED to a feed folder or zip file");
    for (auto _ : state) {
    }
    return;
  }
  WaitsOfFeed(state, path);
}
BENCHMARK(BM_GtfsWaitsNamedFeed)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8);

}  // namespace
}  // namespace ruvex
