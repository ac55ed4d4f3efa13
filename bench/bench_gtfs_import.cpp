// Importing a transit feed against a plain read of the same feed: every
// file read and split into records and fields by the CSV reader, nothing
// more (the fields as views into the file's bytes, as the import reads
// them). Each round times both on the same feed, one after the other; the
// counters give the ratio import / read at the first round, the median, the
// 99th percentile and the maximum, both times at the median, and the
// import's 99th percentile and maximum. Each round then reads the feed's
// tables alone (LoadGtfsFeed, the first half of the import): feed_* give
// its time and its ratio to the plain read of the same round, so that the
// import's time splits into the reading and the building. That reading
// runs on up to eight threads against the plain read's one, and after the
// round's import (its first figure is not a first pass).
//
// Both sides run with freed memory kept in the process's heap (large
// blocks not mapped on their own, the heap's top not given back). By
// default a file larger than the C library's mapping threshold is read
// into freshly mapped pages that the kernel zero-fills, and whether a
// side's blocks were mapped afresh or reused depends on what the side
// before it left behind; kept, both sides find the heap in the same state
// every round, as in a process that has run for a while.
//
// Feeds: the slice of the Long Island Rail Road feed in tests/data, a
// generated feed of about a million stop times, and the feed folder named by
// $RUVEX_BENCH_GTFS_FEED when it is set (a whole published feed).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include "exchange/gtfs_csv.h"
#include "exchange/gtfs_feed.h"
#include "exchange/gtfs_feed_files.h"
#include "exchange/gtfs_mapping.h"
#include "gtfs_plain_read.h"

namespace ruvex {
namespace {

namespace fs = std::filesystem;

using bench::PlainCsvRead;
using bench::Percentile;

std::string Clock(int s) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
  return text;
}

// 48 routes of 24 stops each, every eight of them through one shared hub
// stop at their middle, run both ways every 5 minutes on weekdays, 8 on
// Saturdays and 10 on Sundays from 5:00 to midnight; every fifth run is a
// short one. About a million stop times.
// In a folder of this process's own (other runs may write theirs at the
// same time), removed when the process ends.
const std::string& MillionStopTimesFeed() {
  static std::string folder;
  if (!folder.empty()) return folder;
  static struct Removed {
    fs::path path;
    ~Removed() {
      std::error_code ec;
      if (!path.empty()) fs::remove_all(path, ec);
    }
  } made;
  fs::path path = fs::temp_directory_path() / ("ruvex-bench-gtfs-million-" + std::to_string(::getpid()));
  made.path = path;
  fs::remove_all(path);
  fs::create_directories(path);
  std::string routes = "route_id,route_short_name,route_type\n";
  std::string trips = "route_id,service_id,trip_id,direction_id\n";
  std::string times = "trip_id,arrival_time,departure_time,stop_id,stop_sequence\n";
  std::string stops = "stop_id,stop_name\n";
  for (int h = 0; h < 6; ++h) stops += "H" + std::to_string(h) + ",Hub " + std::to_string(h) + "\n";
  int tripCount = 0;
  const struct {
    const char* id;
    int every;
  } services[] = {{"WD", 300}, {"SA", 480}, {"SU", 600}};
  for (int r = 0; r < 48; ++r) {
    std::string id = "R" + std::to_string(r);
    routes += id + "," + id + ",3\n";
    std::vector<std::string> line;
    for (int s = 0; s < 24; ++s) {
      std::string stop = s == 12 ? "H" + std::to_string(r % 6) : id + "S" + std::to_string(s);
      if (s != 12) stops += stop + ",Stop " + stop + "\n";
      line.push_back(stop);
    }
    for (const auto& service : services) {
      int run = 0;
      for (int start = 5 * 3600 + r * 11; start < 24 * 3600; start += service.every, ++run) {
        for (int direction = 0; direction < 2; ++direction) {
          std::vector<std::string> pattern = line;
          if (run % 5 == 4) pattern.resize(18);
          if (direction == 1) std::reverse(pattern.begin(), pattern.end());
          std::string trip = "T" + std::to_string(++tripCount);
          trips += id + "," + service.id + "," + trip + "," + std::to_string(direction) + "\n";
          for (size_t i = 0; i < pattern.size(); ++i) {
            std::string at = Clock(start + int(i) * 90);
            times += trip + "," + at + "," + at + "," + pattern[i] + "," + std::to_string(i + 1) + "\n";
          }
        }
      }
    }
  }
  auto write = [&](const char* name, const std::string& text) {
    std::ofstream(path / name, std::ios::binary | std::ios::trunc) << text;
  };
  write("routes.txt", routes);
  write("trips.txt", trips);
  write("stop_times.txt", times);
  write("stops.txt", stops);
  write("calendar.txt",
        "service_id,monday,tuesday,wednesday,thursday,friday,saturday,sunday,start_date,end_date\n"
        "WD,1,1,1,1,1,0,0,20250101,20251231\n"
        "SA,0,0,0,0,0,1,0,20250101,20251231\n"
        "SU,0,0,0,0,0,0,1,20250101,20251231\n");
  folder = path.string();
  return folder;
}


// Freed memory kept in the heap while a benchmark of this file runs; the
// C library's defaults again afterwards (fixed thresholds from then on).
struct HeapKept {
  HeapKept() {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
  }
  ~HeapKept() {
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    malloc_trim(0);
  }
};

void ImportAgainstRead(benchmark::State& state, const std::string& feed) {
  using Clock = std::chrono::steady_clock;
  const HeapKept heapKept;
  std::vector<double> reads, imports, ratios, feeds, feedRatios;
  bench::BuildStepRounds steps;
  size_t stopTimes = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    size_t fields = PlainCsvRead(feed);
    auto t1 = Clock::now();
    NetworkSource source;
    GtfsImportReport report;
    std::string error;
    if (!ImportGtfsFeed(feed, {}, source, report, error)) {
      state.SkipWithError(("import refused: " + error).c_str());
      break;
    }
    auto t2 = Clock::now();
    steps.Round();
    {
      FeedFiles files;
      GtfsFeed tables;
      std::vector<std::string> warnings;
      if (!files.Open(feed, error) || !LoadGtfsFeed(files, {}, tables, warnings, error)) {
        state.SkipWithError(("feed refused: " + error).c_str());
        break;
      }
      benchmark::DoNotOptimize(tables.stopTimes.data());
    }
    auto t3 = Clock::now();
    benchmark::DoNotOptimize(fields);
    benchmark::DoNotOptimize(source.lines.data());
    double read = std::chrono::duration<double>(t1 - t0).count();
    double import = std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(import);
    reads.push_back(read);
    imports.push_back(import);
    ratios.push_back(import / read);
    const double tables = std::chrono::duration<double>(t3 - t2).count();
    feeds.push_back(tables);
    feedRatios.push_back(tables / read);
    stopTimes = size_t(report.rideDeviations.size());
  }
  if (ratios.empty()) return;
  state.counters["ratio_first"] = ratios.front();
  state.counters["ratio_median"] = Percentile(ratios, 0.5);
  state.counters["ratio_p99"] = Percentile(ratios, 0.99);
  state.counters["ratio_max"] = Percentile(ratios, 1.0);
  state.counters["read_ms"] = Percentile(reads, 0.5) * 1000;
  state.counters["import_ms"] = Percentile(imports, 0.5) * 1000;
  state.counters["import_p99_ms"] = Percentile(imports, 0.99) * 1000;
  state.counters["import_max_ms"] = Percentile(imports, 1.0) * 1000;
  state.counters["rides"] = double(stopTimes);
  state.counters["feed_ms"] = Percentile(feeds, 0.5) * 1000;
  state.counters["feed_ratio_first"] = feedRatios.front();
  state.counters["feed_ratio_median"] = Percentile(feedRatios, 0.5);
  state.counters["feed_ratio_p99"] = Percentile(feedRatios, 0.99);
  state.counters["feed_ratio_max"] = Percentile(feedRatios, 1.0);
  steps.Report(state.counters);
}

void BM_GtfsImportLirrSlice(benchmark::State& state) {
  ImportAgainstRead(state, std::string(RUVEX_TEST_DATA) + "/gtfs/lirr-port-washington");
}
BENCHMARK(BM_GtfsImportLirrSlice)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_GtfsImportMillionStopTimes(benchmark::State& state) { ImportAgainstRead(state, MillionStopTimesFeed()); }
BENCHMARK(BM_GtfsImportMillionStopTimes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_GtfsImportNamedFeed(benchmark::State& state) {
  const char* feed = std::getenv("RUVEX_BENCH_GTFS_FEED");
  if (!feed || !*feed) {
    state.SkipWithError("set RUVEX_BENCH_GTFS_FEED to a feed folder or zip file");
    for (auto _ : state) {
    }
    return;
  }
  ImportAgainstRead(state, feed);
}
BENCHMARK(BM_GtfsImportNamedFeed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace ruvex
