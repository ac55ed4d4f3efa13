// Opening the browsing views on networks at their limits: the rows of the
// lines list with 256 line records, the details of a station served by 50
// public lines with 30 places reached on foot, and the stations of a line
// of 255 positions. Each opening is timed on its own; the figures are the
// median, the 99th percentile, the maximum and the very first (cold)
// opening after the load. The program lays out its first dialog, and so
// sets up its fonts, before any of these views can open; the loads here do
// the same, and BM_FontSetUp times that set-up on its own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "browse/browse_state.h"
#include "browse/line_stations.h"
#include "browse/lines_browser.h"
#include "browse/station_details.h"
#include "network/network.h"
#include "network/network_file.h"
#include "network/network_loader.h"
#include "network/network_source.h"
#include "network/network_writer.h"
#include "network/service.h"
#include "platform/dialog.h"
#include "platform/fonts.h"
#include "stations/line_images.h"
#include "stations/station_matching.h"

namespace ruvex {
namespace {

constexpr int kOpenings = 300;

bool Load(const NetworkSource& source) {
  std::string error;
  const std::vector<uint8_t> bytes = WriteNetworkFile(source, &error);
  if (bytes.empty()) {
    std::fprintf(stderr, "bench_browse: network not written: %s\n", error.c_str());
    return false;
  }
  std::optional<NetworkFile> file = NetworkFileFromBytes(bytes.data(), bytes.size());
  if (!file || !LoadNetworkBytes(*file, u"\\bench.pdb").ok()) return false;
  BuildDerivedTables();
  BuildLineImages();
  ResetStationMatchIndex();
  DialogBaseUnits();  // what the first dialog's layout measures
  selectedDay = 0;
  selectedHour = 9;
  return true;
}

SourceLine& AddLine(NetworkSource& source, const std::string& name, const std::vector<std::string>& stations,
                    int number) {
  SourceLine line;
  line.name = FromUtf8(name);
  line.lineNumber = uint8_t(number);
  line.red = uint8_t(number * 7), line.green = 90, line.blue = 200;
  for (const std::string& s : stations) line.stations.push_back(int16_t(AddSourceStation(source, FromUtf8(s))));
  source.lines.push_back(std::move(line));
  return source.lines.back();
}

// 256 records in 128 public lines of two branches each, in 50 groups.
NetworkSource LimitsNetwork() {
  NetworkSource source;
  source.title = u"Limits";
  source.shortName = "Limits";
  source.hasColours = 1;
  for (int g = 0; g < 50; ++g) source.groups.push_back(FromUtf8(std::to_string(g % 7) + "Group " + std::to_string(g)));
  for (int k = 0; k < 256; ++k) {
    const std::string name = "Line " + std::to_string(k / 2);
    std::vector<std::string> stations;
    for (int p = 0; p < 10; ++p) stations.push_back("S" + std::to_string((k * 7 + p * 13) % 2900));
    AddLine(source, name, stations, k / 2).group = (k / 2) % 50;
  }
  source.generateConnections = false;
  return source;
}

// Hub on 50 public lines; 30 walks from Hub to stations with places.
NetworkSource HubNetwork() {
  NetworkSource source;
  source.title = u"Hub";
  source.shortName = "Hub";
  AddSourceStation(source, u"Hub");
  for (int k = 0; k < 50; ++k) {
    const std::string s = std::to_string(k);
    AddLine(source, "L" + s, {"Hub", "A" + s, "B" + s, "C" + s, "P" + std::to_string(k % 30)}, k);
  }
  for (int i = 0; i < 30; ++i) {
    SourceWalk walk;
    walk.fromStation = 0;
    walk.toStation = FindSourceStation(source, FromUtf8("P" + std::to_string(i)));
    walk.walkTime = 30;
    source.walks.push_back(walk);
    SourceSite site;
    site.station = walk.toStation;
    site.name = FromUtf8("Place " + std::to_string(i) + " (no entry fee);Open daily\nFree on Sundays");
    source.sites.push_back(site);
  }
  SourceSite hubSite;
  hubSite.station = 0;
  hubSite.name = u"Market hall;Open daily";
  source.sites.push_back(hubSite);
  source.generateConnections = false;
  return source;
}

// A line of 255 positions, crossed by 255 short lines.
NetworkSource LongLineNetwork() {
  NetworkSource source;
  source.title = u"Long";
  source.shortName = "Long";
  std::vector<std::string> stations;
  for (int p = 0; p < 255; ++p) stations.push_back("S" + std::to_string(p));
  AddLine(source, "Long", stations, 0);
  for (int k = 1; k < 256; ++k)
    AddLine(source, "X" + std::to_string(k), {"S" + std::to_string(k - 1), "X" + std::to_string(k)}, k);
  source.generateConnections = false;
  return source;
}

// The openings run RUVEX_BENCH_REPEAT passes (default 3) and each counts
// with its best pass, so that a busy machine's pauses stay out of the
// percentiles; first_p99_ms and first_max_ms are the first pass alone.
template <class Open>
void TimeOpenings(benchmark::State& state, Open open) {
  const char* repeatText = std::getenv("RUVEX_BENCH_REPEAT");
  const int passes = std::max(1, repeatText ? std::atoi(repeatText) : 3);
  std::vector<double> best(kOpenings, 1e300), first(kOpenings, 0);
  size_t rows = 0;
  for (auto _ : state) {
    for (int pass = 0; pass < passes; ++pass) {
      for (int i = 0; i < kOpenings; ++i) {
        const auto start = std::chrono::steady_clock::now();
        rows = open();
        const auto end = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();
        best[size_t(i)] = std::min(best[size_t(i)], ms);
        if (pass == 0) first[size_t(i)] = ms;
      }
    }
  }
  const double cold = first.front();
  auto at = [](std::vector<double>& v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
  };
  state.counters["median_ms"] = at(best, 0.5);
  state.counters["p99_ms"] = at(best, 0.99);
  state.counters["max_ms"] = best.back();
  state.counters["first_p99_ms"] = at(first, 0.99);
  state.counters["first_max_ms"] = first.back();
  state.counters["cold_ms"] = cold;
  state.counters["rows"] = double(rows);
}

// Reading the font configuration and loading the system font, as the
// layout of the first dialog after start-up does (about 4 ms, most of it
// fontconfig reading its configuration).
void BM_FontSetUp(benchmark::State& state) {
  std::vector<double> ms;
  for (auto _ : state) {
    ResetFonts();
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(MeasureTextWidth(SystemFont(), u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["first_ms"] = ms.front();
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["max_ms"] = ms.back();
}
BENCHMARK(BM_FontSetUp)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_OpenLinesList(benchmark::State& state) {
  if (!Load(LimitsNetwork())) return state.SkipWithError("network not loaded");
  TimeOpenings(state, [] { return LinesListRows().size(); });
}
BENCHMARK(BM_OpenLinesList)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BuildLineImages(benchmark::State& state) {
  if (!Load(LimitsNetwork())) return state.SkipWithError("network not loaded");
  TimeOpenings(state, [] {
    BuildLineImages();
    return size_t(lineImages.Count());
  });
}
BENCHMARK(BM_BuildLineImages)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OpenStationDetails(benchmark::State& state) {
  if (!Load(HubNetwork())) return state.SkipWithError("network not loaded");
  TimeOpenings(state, [] {
    WideText text = u"Hub";
    int extra = 0;
    const int code = ResolveStationText(text, extra);
    return BuildStationDetails(code, u"Hub").rows.size();
  });
}
BENCHMARK(BM_OpenStationDetails)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same after the station names were matched once since the load (as
// typing in a station field does): the first opening without the
// resolver's set-up.
void BM_OpenStationDetailsAfterTyping(benchmark::State& state) {
  if (!Load(HubNetwork())) return state.SkipWithError("network not loaded");
  WideText typed = u"P1";
  int extra = 0;
  ResolveStationText(typed, extra);
  TimeOpenings(state, [] {
    WideText text = u"Hub";
    int extra = 0;
    const int code = ResolveStationText(text, extra);
    return BuildStationDetails(code, u"Hub").rows.size();
  });
}
BENCHMARK(BM_OpenStationDetailsAfterTyping)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OpenLineStations(benchmark::State& state) {
  if (!Load(LongLineNetwork())) return state.SkipWithError("network not loaded");
  TimeOpenings(state, [] {
    BuildTrackImages();
    return BuildLineStationRows(0).size();
  });
}
BENCHMARK(BM_OpenLineStations)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvex
