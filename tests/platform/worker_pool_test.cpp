// The worker pool runs every job once per call and returns only when all of
// them have finished, also when calls follow one another with varying sizes.
#include "platform/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace ruvex {
namespace {

TEST(WorkerPool, RunsEveryJobOnceAndWaitsForAll) {
  for (int round = 0; round < 200; ++round) {
    const int count = 1 + round % 7;
    std::vector<int> done(size_t(count), 0);
    std::vector<std::function<void()>> jobs;
    for (int k = 0; k < count; ++k)
      jobs.push_back([&done, k] {
        if (k % 2) std::this_thread::yield();  // finish out of order
        ++done[size_t(k)];
      });
    RunSideBySide(jobs);
    for (int k = 0; k < count; ++k) ASSERT_EQ(done[size_t(k)], 1) << "round " << round << " job " << k;
  }
}

TEST(WorkerPool, FirstJobRunsOnTheCallingThread) {
  std::thread::id first, other;
  RunSideBySide({[&] { first = std::this_thread::get_id(); }, [&] { other = std::this_thread::get_id(); }});
  EXPECT_EQ(first, std::this_thread::get_id());
  EXPECT_NE(other, std::this_thread::get_id());
}

}  // namespace
}  // namespace ruvex
