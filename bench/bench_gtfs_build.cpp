// Building the network from a transit feed already read, against a plain
// read of the same feed's files (every file split into fields, as the
// import bench reads them): the build is the import's half after the
// reading, and this shows what it costs on its own. Each round times the
// plain read, then the build from the feed read once before the rounds;
// the counters give the build's median, 99th percentile and maximum, the
// first round's time, and the ratio build / read at the median.
//
// Feeds: the slice of the Long Island Rail Road feed in tests/data, and the
// feed folder named by $RUVEX_BENCH_GTFS_FEED when it is set.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "exchange/gtfs_csv.h"
#include "exchange/gtfs_feed.h"
#include "exchange/gtfs_feed_files.h"
#include "exchange/gtfs_mapping.h"
#include "gtfs_plain_read.h"

namespace ruvex {
namespace {

using bench::PlainCsvRead;
using bench::Percentile;

void BuildAgainstRead(benchmark::State& state, const std::string& path) {
  using Clock = std::chrono::steady_clock;
  FeedFiles files;
  GtfsFeed feed;
  std::vector<std::string> warnings;
  std::string error;
  if (!files.Open(path, error) || !LoadGtfsFeed(files, {}, feed, warnings, error)) {
    state.SkipWithError(("feed refused: " + error).c_str());
    for (auto _ : state) {
    }
    return;
  }
  std::vector<double> reads, builds;
  bench::BuildStepRounds steps;
  for (auto _ : state) {
    auto t0 = Clock::now();
    size_t fields = PlainCsvRead(path);
    auto t1 = Clock::now();
    NetworkSource source;
    GtfsImportReport report;
    if (!BuildNetworkFromFeed(feed, {}, source, report, error)) {
      state.SkipWithError(("build refused: " + error).c_str());
      break;
    }
    auto t2 = Clock::now();
    steps.Round();
    benchmark::DoNotOptimize(fields);
    benchmark::DoNotOptimize(source.lines.data());
    reads.push_back(std::chrono::duration<double>(t1 - t0).count());
    builds.push_back(std::chrono::duration<double>(t2 - t1).count());
    state.SetIterationTime(builds.back());
  }
  if (builds.empty()) return;
  state.counters["build_first_ms"] = builds.front() * 1000;
  state.counters["build_ms"] = Percentile(builds, 0.5) * 1000;
  state.counters["build_p99_ms"] = Percentile(builds, 0.99) * 1000;
  state.counters["build_max_ms"] = Percentile(builds, 1.0) * 1000;
  state.counters["read_ms"] = Percentile(reads, 0.5) * 1000;
  state.counters["build_per_read"] = Percentile(builds, 0.5) / Percentile(reads, 0.5);
  steps.Report(state.counters);
}

void BM_GtfsBuildLirrSlice(benchmark::State& state) {
  BuildAgainstRead(state, std::string(RUVEX_TEST_DATA) + "/gtfs/lirr-port-washington");
}
BENCHMARK(BM_GtfsBuildLirrSlice)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_GtfsBuildNamedFeed(benchmark::State& state) {
  const char* path = std::getenv("RUVEX_BENCH_GTFS_FEED");
  if (!path || !*path) {
    state.SkipWithError("set RUVEX_BENCH_GTFS_FEED to a feed folder or zip file");
    for (auto _ : state) {
    }
    return;
  }
  BuildAgainstRead(state, path);
}
BENCHMARK(BM_GtfsBuildNamedFeed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace ruvex
