// The bounded parallel loop, on the program's kept threads (thread_pool.h):
// the calling thread works the items from the start, the kept threads join
// in as they come, and the call waits at the end only for those that took
// part, to finish their items.
#include "platform/parallel_build.h"

#include <algorithm>

#include "platform/thread_pool.h"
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
  RunOnPool(count, threads - 1, item);
}

}  // namespace ruvex
