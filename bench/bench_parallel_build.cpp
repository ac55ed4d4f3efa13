// What one call of the build's parallel loop costs when its items do next
// to nothing: waking the workers, handing the items out and waiting for the
// last one, per call, on the thread count of the first argument over the
// item count of the second.
#include <benchmark/benchmark.h>

#include <atomic>

#include "platform/parallel_build.h"

namespace ruvex {
namespace {

void BM_ParallelBuildCall(benchmark::State& state) {
  const unsigned threads = unsigned(state.range(0));
  const size_t items = size_t(state.range(1));
  std::atomic<size_t> done{0};
  for (auto _ : state) {
    ParallelBuild(items, threads, [&](size_t, unsigned) { done.fetch_add(1, std::memory_order_relaxed); });
  }
  benchmark::DoNotOptimize(done.load());
}
BENCHMARK(BM_ParallelBuildCall)
    ->Unit(benchmark::kMicrosecond)
    ->Args({1, 100})
    ->Args({2, 100})
    ->Args({4, 100})
    ->Args({8, 100})
    ->Args({8, 10000});

}  // namespace
}  // namespace ruvex
