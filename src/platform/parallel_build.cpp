// The bounded parallel loop: one shared counter hands out the items.
#include "platform/parallel_build.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/worker_pool.h"

namespace ruvex {

unsigned BuildThreads(size_t work, size_t workPerThread) {
  const size_t wanted = workPerThread ? work / workPerThread : work;
  const size_t cap = std::min<size_t>(UsableCores(), kMaxBuildThreads);
  return unsigned(std::clamp<size_t>(wanted, 1, std::max<size_t>(cap, 1)));
}

void ParallelBuild(size_t count, unsigned threads, const std::function<void(size_t item, unsigned worker)>& item) {
  threads = unsigned(std::min<size_t>(std::clamp(threads, 1u, kMaxBuildThreads), count));
  if (threads <= 1) {
    for (size_t i = 0; i < count; ++i) item(i, 0);
    return;
  }
  std::atomic<size_t> next{0};
  auto work = [&](unsigned worker) {
    for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) item(i, worker);
  };
  std::vector<std::thread> started;
  started.reserve(threads - 1);
  for (unsigned w = 1; w < threads; ++w) {
    try {
      started.emplace_back(work, w);
    } catch (...) {
      break;  // no more threads to be had: those started do the rest
    }
  }
  work(0);
  for (std::thread& t : started) t.join();
}

}  // namespace ruvex
