// The bounded parallel loop: every item done once, on a worker in range,
// whatever the thread count asked; the thread count bounded.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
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

// Loops one after another, some after a pause long enough for the workers
// to fall asleep: a worker waking late must not take items of a loop that
// has returned, nor miss those of the next.
TEST(ParallelBuild, LoopsOneAfterAnotherAndAfterPauses) {
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const unsigned threads = 1 + unsigned(round) % kMaxBuildThreads;
    const size_t count = size_t(round) % 37;
    std::vector<std::atomic<int>> done(count);
    ParallelBuild(count, threads, [&](size_t i, unsigned) { done[i].fetch_add(1); });
    for (size_t i = 0; i < count; ++i) ASSERT_EQ(1, done[i].load()) << "item " << i;
    if (round % 50 == 49) std::this_thread::sleep_for(std::chrono::milliseconds(2));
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
