// Parts of a read side by side: every part runs once, whatever the threads,
// also when callers on several threads share the kept threads and parts
// call for parts of their own; mapping a buffer's pages for writing leaves
// what it holds as it was.
#include "platform/parallel_read.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <numeric>
#include <thread>
#include <vector>

namespace ruvex {
namespace {

TEST(ParallelRead, EveryPartRunsOnceOnAtMostTheThreadsAsked) {
  for (size_t count : {size_t(0), size_t(1), size_t(2), size_t(7), size_t(64)}) {
    for (unsigned threads : {0u, 1u, 2u, 3u, 8u}) {
      SCOPED_TRACE(std::to_string(count) + " parts, " + std::to_string(threads) + " threads");
      std::vector<std::atomic<int>> runs(count);
      std::atomic<int> running{0}, most{0};
      std::vector<std::thread::id> by(count);
      RunParts(count, threads, [&](size_t k) {
        const int now = ++running;
        for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        ++runs[k];
        by[k] = std::this_thread::get_id();
        std::this_thread::yield();
        --running;
      });
      for (size_t k = 0; k < count; ++k) EXPECT_EQ(1, runs[k].load()) << k;
      EXPECT_LE(most.load(), int(std::max(threads, 1u)));
      // One thread: the parts run in order on the caller.
      if (threads <= 1) {
        for (size_t k = 0; k < count; ++k) EXPECT_EQ(std::this_thread::get_id(), by[k]);
      }
    }
  }
  EXPECT_GE(ReadThreads(), 1u);
  EXPECT_LE(ReadThreads(), kMaxReadThreads);
}

// Callers at once, parts that run parts of their own, and a job beside the
// caller's: each part once, the caller's own job on the caller, and no call
// waits for another's parts (this would hang).
TEST(ParallelRead, CallersAtOnceAndPartsWithinPartsEachRunOnce) {
  constexpr size_t kOuter = 12, kInner = 40;
  std::vector<std::thread> callers;
  std::vector<std::vector<std::atomic<int>>> runs(4);
  for (auto& r : runs) r = std::vector<std::atomic<int>>(kOuter * kInner);
  for (size_t c = 0; c < runs.size(); ++c) {
    callers.emplace_back([&, c] {
      for (int repeat = 0; repeat < 20; ++repeat) {
        RunParts(kOuter, 8, [&](size_t k) {
          RunParts(kInner, 3, [&](size_t j) { ++runs[c][k * kInner + j]; });
        });
      }
    });
  }
  for (std::thread& t : callers) t.join();
  for (size_t c = 0; c < runs.size(); ++c) {
    for (size_t i = 0; i < runs[c].size(); ++i) ASSERT_EQ(20, runs[c][i].load()) << c << " " << i;
  }
  for (int repeat = 0; repeat < 50; ++repeat) {
    std::thread::id mineOn, besideOn;
    std::atomic<int> inner{0};
    RunBeside([&] { mineOn = std::this_thread::get_id(); },
              [&] {
                besideOn = std::this_thread::get_id();
                RunParts(16, 4, [&](size_t) { ++inner; });
              });
    ASSERT_EQ(std::this_thread::get_id(), mineOn);
    ASSERT_NE(std::thread::id(), besideOn);
    ASSERT_EQ(16, inner.load());
  }
}

TEST(ParallelRead, MappingPagesKeepsWhatTheBufferHolds) {
  std::vector<uint32_t> buffer(3 << 20);
  std::iota(buffer.begin(), buffer.end(), 7u);
  for (unsigned threads : {1u, 4u}) {
    MapPagesForWriting(buffer.data(), buffer.size() * sizeof(uint32_t), threads);
    MapPagesForWriting(reinterpret_cast<char*>(buffer.data()) + 1, 4093, threads);  // no whole page: nothing
    MapPagesForWriting(buffer.data(), 0, threads);
  }
  for (size_t i = 0; i < buffer.size(); ++i) ASSERT_EQ(uint32_t(i + 7), buffer[i]) << i;
}

}  // namespace
}  // namespace ruvex
