// What one call of the build's parallel loop costs when its items do next
// to nothing (each writes its own result, as a build's items do): waking
// the workers, handing the items out and waiting for the last one, per
// call, on the thread count of the first argument over the item count of
// the second. Back to back, the workers are still awake from the call
// before; after a pause, they have gone to sleep. The hand-off case gives
// its items about a microsecond of work each, as a small build's steps do,
// and counts what a call costs above its items' own time shared among the
// threads (hand_off_us, median and maximum over the calls), against the
// same items on the calling thread alone (items_us).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/parallel_build.h"

namespace ruvex {
namespace {

void CallAfter(benchmark::State& state, std::chrono::microseconds pause) {
  const unsigned threads = unsigned(state.range(0));
  std::vector<size_t> results(size_t(state.range(1)));
  for (auto _ : state) {
    if (pause.count()) {
      state.PauseTiming();
      std::this_thread::sleep_for(pause);
      state.ResumeTiming();
    }
    ParallelBuild(results.size(), threads, [&](size_t i, unsigned worker) { results[i] = i + worker; });
    benchmark::DoNotOptimize(results.data());
  }
}

void BM_ParallelBuildCall(benchmark::State& state) { CallAfter(state, std::chrono::microseconds(0)); }
BENCHMARK(BM_ParallelBuildCall)
    ->Unit(benchmark::kMicrosecond)
    ->Args({1, 100})
    ->Args({2, 100})
    ->Args({8, 100})
    ->Args({8, 10000});

void BM_ParallelBuildCallAfterPause(benchmark::State& state) { CallAfter(state, std::chrono::microseconds(2000)); }
BENCHMARK(BM_ParallelBuildCallAfterPause)->Unit(benchmark::kMicrosecond)->Args({2, 100})->Args({8, 100});

void BM_ParallelBuildHandOff(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const unsigned threads = unsigned(state.range(0));
  const size_t count = size_t(state.range(1));
  std::vector<size_t> results(count);
  auto item = [&](size_t i, unsigned worker) {
    const auto until = Clock::now() + std::chrono::microseconds(1);
    size_t spins = 0;
    while (Clock::now() < until) ++spins;
    results[i] = spins + worker;
  };
  auto callTime = [&](unsigned t) {
    const auto start = Clock::now();
    ParallelBuild(count, t, item);
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  };
  std::vector<double> alone, handOffs;
  for (int k = 0; k < 21; ++k) alone.push_back(callTime(1));
  std::sort(alone.begin(), alone.end());
  const double items = alone[alone.size() / 2];
  for (auto _ : state) {
    handOffs.push_back(callTime(threads) - items / std::min<double>(threads, double(count)));
    benchmark::DoNotOptimize(results.data());
  }
  std::sort(handOffs.begin(), handOffs.end());
  state.counters["items_us"] = items;
  state.counters["hand_off_us"] = handOffs[handOffs.size() / 2];
  state.counters["hand_off_max_us"] = handOffs.back();
}
BENCHMARK(BM_ParallelBuildHandOff)->Unit(benchmark::kMicrosecond)->Args({2, 64})->Args({4, 64})->Args({8, 64})->Iterations(2000);

}  // namespace
}  // namespace ruvex
