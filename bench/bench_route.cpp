// Route queries on synthetic networks (a dense 500-station metro and one at
// the file format's limits), for the product's search and the plain
// reference side by side: median, 99th percentile and maximum time per query,
// the calls of ExtendRoute and the product's replays per query.
// RUVEX_BENCH_QUERIES sets the number of queries (default 400; the reference
// runs at most RUVEX_BENCH_REFERENCE_QUERIES of them, default 100). The list
// of queries runs RUVEX_BENCH_REPEAT times (default 3) and each query counts
// with its least time, which keeps a shared machine's hiccups out of the
// percentiles; first_p99_ms and first_max_ms give the figures of the first
// pass alone.
// RUVEX_BENCH_NETWORK names a network file to benchmark as well.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../tests/route/reference_search.cpp"  // the plain reference, compiled into the bench
#include "route/random_network.h"
#include "route/route_search.h"
#include "network/service.h"
#include "texts/texts.h"

#include "network/network_loader.h"

namespace ruvex {
namespace {

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::max(1, std::atoi(v)) : fallback;
}

struct Query {
  RouteEndpoint departure, arrival;
  uint8_t day, hour;
};

std::vector<Query> MakeQueries(int count, uint64_t seed) {
  Rng rng(seed);
  RandomQueryOptions options;
  std::vector<Query> queries;
  for (int i = 0; i < count; ++i) {
    MakeRandomQuery(options, rng);
    queries.push_back({departureEndpoint, arrivalEndpoint, selectedDay, selectedHour});
  }
  return queries;
}

enum class Implementation { Fast, Reference };

void Run(benchmark::State& state, Implementation impl, const std::vector<Query>& all) {
  const int limit = impl == Implementation::Reference ? EnvInt("RUVEX_BENCH_REFERENCE_QUERIES", 100) : int(all.size());
  const std::vector<Query> queries(all.begin(), all.begin() + std::min<size_t>(all.size(), size_t(limit)));
  silentMode = true;
  const int repeat = EnvInt("RUVEX_BENCH_REPEAT", 3);
  std::vector<double> ms, first;
  std::vector<long> calls;
  long replays = 0;
  StationBestScope table;
  for (auto _ : state) {
    ms.clear();
    first.clear();
    calls.clear();
    replays = 0;
    for (int run = 0; run < repeat; ++run) {
      for (size_t k = 0; k < queries.size(); ++k) {
        const Query& q = queries[k];
        departureEndpoint = q.departure;
        arrivalEndpoint = q.arrival;
        selectedDay = q.day;
        selectedHour = q.hour;
        const auto start = std::chrono::steady_clock::now();
        long extendCalls;
        if (impl == Implementation::Fast) {
          benchmark::DoNotOptimize(FindRoutes());
          extendCalls = searchStatistics.extendCalls;
          if (run == 0) replays += searchStatistics.replays;
        } else {
          const reference::Result r = reference::FindRoutes();
          benchmark::DoNotOptimize(r.code);
          extendCalls = r.extendCalls;
        }
        const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (run == 0) {
          first.push_back(took);
          calls.push_back(extendCalls);
          ms.push_back(took);
        }
        ms[k] = std::min(ms[k], took);
      }
    }
  }
  std::vector<double> sorted = ms, sortedFirst = first;
  std::sort(sorted.begin(), sorted.end());
  std::sort(sortedFirst.begin(), sortedFirst.end());
  std::vector<long> sortedCalls = calls;
  std::sort(sortedCalls.begin(), sortedCalls.end());
  auto at = [&](double f) { return sorted[std::min(sorted.size() - 1, size_t(f * double(sorted.size())))]; };
  state.counters["queries"] = double(sorted.size());
  state.counters["lines"] = net.lineCount;
  state.counters["connections"] = net.connectionCount;
  state.counters["median_ms"] = at(0.5);
  state.counters["p99_ms"] = at(0.99);
  state.counters["max_ms"] = sorted.back();
  state.counters["first_p99_ms"] = sortedFirst[std::min(sortedFirst.size() - 1, size_t(0.99 * double(sortedFirst.size())))];
  state.counters["first_max_ms"] = sortedFirst.back();
  state.counters["calls_median"] = double(sortedCalls[sortedCalls.size() / 2]);
  state.counters["calls_max"] = double(sortedCalls.back());
  double sum = 0;
  for (long c : calls) sum += double(c);
  state.counters["calls_mean"] = sum / double(calls.size());
  if (impl == Implementation::Fast) state.counters["replays_mean"] = double(replays) / double(calls.size());
}

void RegisterNetwork(const std::string& name, std::function<void()> install, int queries, uint64_t querySeed) {
  // Each benchmark installs its network first, so that they can run in any order.
  auto queryList = std::make_shared<std::vector<Query>>();
  auto prepare = [install, queries, querySeed, queryList]() {
    install();
    if (queryList->empty()) *queryList = MakeQueries(queries, querySeed);
  };
  for (Implementation impl : {Implementation::Fast, Implementation::Reference}) {
    const std::string label = name + (impl == Implementation::Fast ? "/fast" : "/reference");
    benchmark::RegisterBenchmark(label.c_str(), [prepare, impl, queryList](benchmark::State& state) {
      prepare();
      Run(state, impl, *queryList);
    })->Iterations(1)->Unit(benchmark::kMillisecond);
  }
}

void RegisterAll() {
  const int queries = EnvInt("RUVEX_BENCH_QUERIES", 400);
  for (int limit : {3, 5}) {
    RegisterNetwork("dense500/limit" + std::to_string(limit),
                    [limit] { BuildRandomNetwork(DenseMetroOptions(limit), 500); }, queries, 77);
  }
  RegisterNetwork("formatLimits/limit5", [] { BuildRandomNetwork(FormatLimitOptions(5), 3000); }, queries, 78);
  // A network file: $RUVEX_BENCH_NETWORK, else the bundled sample.
  std::string file;
  if (const char* path = std::getenv("RUVEX_BENCH_NETWORK"); path && *path) file = path;
#ifdef RUVEX_SAMPLE_FILE
  if (file.empty()) file = RUVEX_SAMPLE_FILE;
#endif
  if (!file.empty()) {
    RegisterNetwork("file", [file] {
      static bool loaded = false;
      if (!loaded) {
        loaded = LoadNetworkFile(nullptr, FromUtf8(file)) == 0;
        if (loaded) BuildDerivedTables(nullptr);
      }
    }, queries, 79);
  }
}

// Registered before main runs; the networks are built when a benchmark first needs them.
const int registered = (RegisterAll(), 0);

}  // namespace
}  // namespace ruvex
