// Parts of a read side by side: every part runs once, whatever the threads;
// mapping a buffer's pages for writing leaves what it holds as it was.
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
