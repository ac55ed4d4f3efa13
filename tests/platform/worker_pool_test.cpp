// The worker pool runs every job once per call and returns only when all of
// them have finished, also when calls follow one another with varying sizes.
#include "platform/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

// Each job waits (a bounded while) for the other to have started: both see
// it only when they run at the same time, on two threads.
TEST(WorkerPool, JobsRunAtTheSameTime) {
  std::atomic<int> started{0};
  std::atomic<int> metTheOther{0};
  auto job = [&] {
    started.fetch_add(1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (started.load() < 2 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    if (started.load() == 2) metTheOther.fetch_add(1);
  };
  RunSideBySide({job, job});
  EXPECT_EQ(metTheOther.load(), 2);
}

}  // namespace
}  // namespace ruvex
