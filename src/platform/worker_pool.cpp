// Jobs side by side on the build loop's workers, so that the program keeps
// one set of waiting threads, and the usable cores from the CPU affinity.
#include "platform/worker_pool.h"

#include <sched.h>

#include <algorithm>
#include <thread>

#include "platform/parallel_build.h"

namespace ruvex {

void RunSideBySide(const std::vector<std::function<void()>>& jobs) {
  ParallelBuild(jobs.size(), unsigned(std::min<size_t>(jobs.size(), kMaxBuildThreads)),
                [&jobs](size_t k, unsigned) { jobs[k](); });
}

unsigned UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return unsigned(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace ruvex
