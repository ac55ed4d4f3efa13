// The kept threads: within one call no two threads ever run items under
// one worker number, also when calls run at once from many threads and
// nest, and when there are more calls at once than the pool has room for
// (those run alone); the caller's own job runs on the caller, first.
#include "platform/thread_pool.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace ruvex {
namespace {

// One call's check: a worker number held by two threads at once, or out of
// range, is counted as a clash.
struct WorkerCheck {
  std::array<std::atomic<int>, kMaxPoolThreads + 1> inside{};
  std::atomic<int> clashes{0};
  void Enter(unsigned worker, unsigned helpers) {
    if (worker > helpers || inside[worker].fetch_add(1) != 0) ++clashes;
  }
  void Leave(unsigned worker) {
    if (worker <= kMaxPoolThreads) inside[worker].fetch_sub(1);
  }
};

TEST(ThreadPool, WorkerNumbersAreOwnedByOneThreadPerCall) {
  constexpr int kCallers = 6, kRepeats = 60;
  std::atomic<int> clashes{0}, wrongCounts{0};
  std::vector<std::thread> callers;
  for (int c = 0; c < kCallers; ++c) {
    callers.emplace_back([&, c] {
      for (int repeat = 0; repeat < kRepeats; ++repeat) {
        const unsigned helpers = 1 + unsigned(c + repeat) % kMaxPoolThreads;
        const size_t count = 5 + size_t(repeat % 7) * 9;
        WorkerCheck check;
        std::vector<std::atomic<int>> done(count);
        RunOnPool(count, helpers, [&](size_t i, unsigned worker) {
          check.Enter(worker, helpers);
          // A nested call of its own, with its own worker numbers.
          WorkerCheck inner;
          std::atomic<int> innerDone{0};
          RunOnPool(6, 2, [&](size_t, unsigned w) {
            inner.Enter(w, 2);
            ++innerDone;
            std::this_thread::yield();
            inner.Leave(w);
          });
          if (innerDone != 6) ++wrongCounts;
          clashes += inner.clashes.load();
          ++done[i];
          check.Leave(worker);
        });
        clashes += check.clashes.load();
        for (auto& d : done) wrongCounts += d.load() != 1;
      }
    });
  }
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(0, clashes.load());
  EXPECT_EQ(0, wrongCounts.load());
}

// More calls at once than the pool keeps slots for: every item still runs
// once, and `first` runs on the caller before the caller's items.
TEST(ThreadPool, ManyCallsAtOnceAndTheCallersOwnJob) {
  constexpr int kCallers = 40;
  std::atomic<int> wrong{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> callers;
  for (int c = 0; c < kCallers; ++c) {
    callers.emplace_back([&] {
      while (!go.load()) std::this_thread::yield();
      const std::thread::id self = std::this_thread::get_id();
      std::atomic<bool> firstDone{false};
      std::atomic<int> runs[16]{};
      const std::function<void()> first = [&] {
        if (std::this_thread::get_id() != self) ++wrong;
        firstDone = true;
      };
      RunOnPool(16, 3, [&](size_t i, unsigned worker) {
        if (worker == 0 && !firstDone) ++wrong;
        ++runs[i];
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }, &first);
      if (!firstDone) ++wrong;
      for (auto& r : runs) wrong += r.load() != 1;
    });
  }
  go = true;
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(0, wrong.load());
}

}  // namespace
}  // namespace ruvex
