// What one call of the build's parallel loop costs when its items do next
// to nothing (each writes its own result, as a build's items do): waking
// the workers, handing the items out and waiting for the last one, per
// call, on the thread count of the first argument over the item count of
// the second. Back to back, the workers are still awake from the call
// before; after a pause, they have gone to sleep.
#include <benchmark/benchmark.h>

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

}  // namespace
}  // namespace ruvex
