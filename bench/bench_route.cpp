// Route queries on synthetic networks and on a network file, the product's
// search and the plain reference (the walk of the rules with the record
// test, the way routes were once found) on the very same queries, each query
// run once (first-pass figures): median, 99th percentile and maximum time
// per query, and for the product the partial routes made, the largest work
// memory and the time per phase (tables, bounds, search).
// Families: the sample (or RUVEX_BENCH_NETWORK), dense 500-station metros,
// a network at the file format's limits, crossing networks of 1000 and 3000
// stations, and the slowest crossing queries found so far as fixed cases.
// RUVEX_BENCH_QUERIES sets the number of queries per family (default 200);
// RUVEX_BENCH_HUNT=N runs N more crossing queries per network size and
// prints the slowest ones, to find new fixed cases.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../tests/route/reference_search.cpp"  // the plain reference, compiled into the bench
#include "network/network_loader.h"
#include "route/random_network.h"
#include "route/route_search.h"
#include "network/service.h"
#include "texts/texts.h"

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

void Apply(const Query& q) {
  departureEndpoint = q.departure;
  arrivalEndpoint = q.arrival;
  selectedDay = q.day;
  selectedHour = q.hour;
}

double Milliseconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

enum class Implementation { Product, Reference };

double At(std::vector<double> v, double fraction) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(fraction * double(v.size())))];
}

void Run(benchmark::State& state, Implementation impl, const std::vector<Query>& queries) {
  silentMode = true;
  std::vector<double> ms;
  double labels = 0, mostBytes = 0;
  searchPhases = SearchPhases{};
  searchPhaseTiming = impl == Implementation::Product;
  StationBestScope table;
  for (auto _ : state) {
    ms.clear();
    for (const Query& q : queries) {
      Apply(q);
      const auto start = std::chrono::steady_clock::now();
      if (impl == Implementation::Product) {
        benchmark::DoNotOptimize(FindRoutes().code);
      } else {
        benchmark::DoNotOptimize(reference::FindRoutes({true, false}).code);
      }
      ms.push_back(Milliseconds(start));
      if (impl == Implementation::Product) {
        labels += double(searchStatistics.labels);
        mostBytes = std::max(mostBytes, double(searchStatistics.workBytes));
      }
    }
  }
  searchPhaseTiming = false;
  const double n = double(ms.size());
  state.counters["queries"] = n;
  state.counters["lines"] = net.lineCount;
  state.counters["connections"] = net.connectionCount;
  state.counters["median_ms"] = At(ms, 0.5);
  state.counters["p99_ms"] = At(ms, 0.99);
  state.counters["max_ms"] = At(ms, 1.0);
  if (impl == Implementation::Product) {
    state.counters["labels_mean"] = labels / n;
    state.counters["work_mb_max"] = mostBytes / (1024.0 * 1024.0);
    state.counters["tables_ms_mean"] = searchPhases.tablesMs / n;
    state.counters["bounds_ms_mean"] = searchPhases.boundsMs / n;
    state.counters["search_ms_mean"] = searchPhases.searchMs / n;
  }
}

void RegisterFamily(const std::string& name, std::function<void()> install,
                    std::function<std::vector<Query>()> makeQueries) {
  // Each benchmark installs its network first, so that they can run in any order.
  auto queryList = std::make_shared<std::vector<Query>>();
  auto prepare = [install, makeQueries, queryList]() {
    install();
    if (queryList->empty()) *queryList = makeQueries();
  };
  for (Implementation impl : {Implementation::Product, Implementation::Reference}) {
    const std::string label = name + (impl == Implementation::Product ? "/product" : "/reference");
    benchmark::RegisterBenchmark(label.c_str(), [prepare, impl, queryList](benchmark::State& state) {
      prepare();
      Run(state, impl, *queryList);
    })->Iterations(1)->Unit(benchmark::kMillisecond);
  }
}

void RegisterRandomFamily(const std::string& name, RandomNetworkOptions options, uint64_t networkSeed, int queries,
                          uint64_t querySeed) {
  RegisterFamily(
      name, [options, networkSeed] { BuildRandomNetwork(options, networkSeed); },
      [queries, querySeed] { return MakeQueries(queries, querySeed); });
}

// The slowest crossing queries found (by RUVEX_BENCH_HUNT=2000, among 2000
// queries of each size): the network's stations, change limit and seed, and
// the query's place in the list of queries made from querySeed.
struct FixedCase {
  int stations, changeLimit;
  uint64_t networkSeed, querySeed;
  int index;
};
const FixedCase kSlowestCrossing[] = {
    {3000, 5, 3005, 90, 710}, {3000, 5, 3005, 90, 1893}, {3000, 5, 3005, 90, 244},
    {1000, 3, 1003, 91, 364}, {1000, 3, 1003, 91, 858},
};

void RegisterFixedCases() {
  for (const FixedCase& c : kSlowestCrossing) {
    const std::string name = "crossingSlowest/" + std::to_string(c.stations) + "-" + std::to_string(c.index);
    RegisterFamily(
        name, [c] { BuildRandomNetwork(CrossingOptions(c.stations, c.changeLimit), c.networkSeed); },
        [c] {
          std::vector<Query> all = MakeQueries(c.index + 1, c.querySeed);
          return std::vector<Query>{all.back()};
        });
  }
}

// Runs `count` crossing queries of each size and prints the slowest.
void Hunt(int count) {
  silentMode = true;
  struct Size {
    int stations, changeLimit;
    uint64_t networkSeed, querySeed;
  };
  for (const Size& size : {Size{3000, 5, 3005, 90}, Size{1000, 3, 1003, 91}}) {
    BuildRandomNetwork(CrossingOptions(size.stations, size.changeLimit), size.networkSeed);
    const std::vector<Query> queries = MakeQueries(count, size.querySeed);
    std::vector<std::pair<double, int>> took;
    StationBestScope table;
    for (int i = 0; i < count; ++i) {
      Apply(queries[size_t(i)]);
      const auto start = std::chrono::steady_clock::now();
      FindRoutes();
      took.emplace_back(Milliseconds(start), i);
    }
    std::sort(took.rbegin(), took.rend());
    for (size_t k = 0; k < std::min<size_t>(5, took.size()); ++k)
      std::printf("crossing %d stations, limit %d, network seed %llu, query seed %llu: query %d took %.2f ms\n",
                  size.stations, size.changeLimit, (unsigned long long)size.networkSeed,
                  (unsigned long long)size.querySeed, took[k].second, took[k].first);
  }
}

void RegisterAll() {
  if (const char* hunt = std::getenv("RUVEX_BENCH_HUNT"); hunt && *hunt) {
    const int count = std::max(1, std::atoi(hunt));
    benchmark::RegisterBenchmark("crossingHunt", [count](benchmark::State& state) {
      for (auto _ : state) Hunt(count);
    })->Iterations(1)->Unit(benchmark::kMillisecond);
    return;
  }
  const int queries = EnvInt("RUVEX_BENCH_QUERIES", 200);
  // A network file: $RUVEX_BENCH_NETWORK, else the bundled sample.
  std::string file;
  if (const char* path = std::getenv("RUVEX_BENCH_NETWORK"); path && *path) file = path;
#ifdef RUVEX_SAMPLE_FILE
  if (file.empty()) file = RUVEX_SAMPLE_FILE;
#endif
  if (!file.empty()) {
    RegisterFamily(
        "file",
        [file] {
          if (LoadNetworkFile(FromUtf8(file)).ok()) BuildDerivedTables();
        },
        [queries] { return MakeQueries(queries, 79); });
  }
  for (int limit : {3, 5})
    RegisterRandomFamily("dense500/limit" + std::to_string(limit), DenseMetroOptions(limit), 500, queries, 77);
  RegisterRandomFamily("formatLimits/limit5", FormatLimitOptions(5), 3000, queries, 78);
  RegisterRandomFamily("crossing1000/limit3", CrossingOptions(1000, 3), 1003, queries, 91);
  RegisterRandomFamily("crossing3000/limit5", CrossingOptions(3000, 5), 3005, queries, 90);
  RegisterFixedCases();
}

// Registered before main runs; the networks are built when a benchmark first needs them.
const int registered = (RegisterAll(), 0);

}  // namespace
}  // namespace ruvex
