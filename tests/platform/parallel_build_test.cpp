// The bounded parallel loop: every item done once, on a worker in range,
// whatever the thread count asked; the thread count bounded.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/parallel_build.h"
#include "platform/worker_pool.h"

namespace ruvex {
namespace {

TEST(ParallelBuild, DoesEveryItemOnceOnAWorkerInRange) {
  for (unsigned threads : {0u, 1u, 2u, 5u, 64u}) {
    for (size_t count : {size_t(0), size_t(1), size_t(3), size_t(1000)}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(count) + " items");
      std::vector<std::atomic<int>> done(count);
      std::atomic<bool> workerInRange{true};
      const unsigned bound = std::max(1u, std::min(threads, kMaxBuildThreads));
      ParallelBuild(count, threads, [&](size_t i, unsigned worker) {
        done[i].fetch_add(1);
        if (worker >= bound) workerInRange = false;
      });
      for (size_t i = 0; i < count; ++i) EXPECT_EQ(1, done[i].load()) << "item " << i;
      EXPECT_TRUE(workerInRange);
    }
  }
}

TEST(ParallelBuild, ThreadsFollowTheWorkWithinTheCoresAndTheCap) {
  const unsigned cap = std::min(UsableCores(), kMaxBuildThreads);
  EXPECT_EQ(1u, BuildThreads(0, 1000));
  EXPECT_EQ(1u, BuildThreads(1999, 1000));
  EXPECT_EQ(std::min(2u, cap), BuildThreads(2000, 1000));
  EXPECT_EQ(cap, BuildThreads(size_t(1) << 40, 1000));
}

}  // namespace
}  // namespace ruvex
