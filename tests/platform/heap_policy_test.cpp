// The heap policy of a command-line import: large blocks come from the heap
// and what is freed stays there for the next block, where by default each
// large block is a mapping of its own, unmapped when freed. Checked in a
// fresh child process, which alone takes the policy.
#include "platform/heap_policy.h"

#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ruvex {
namespace {

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// A block the compiler may not leave out (a malloc and free of a block no
// one reads may go): its last byte written.
void* Block(size_t bytes) {
  void* block = std::malloc(bytes);
  if (block) static_cast<volatile char*>(block)[bytes - 1] = 1;
  return block;
}

// 0: as expected; otherwise the number of the check that failed.
int LargeBlocksWithPolicy() {
  // Without the policy, mapped alone in a fresh process (the check that
  // the count sees mappings at all).
  constexpr size_t kBlock = size_t(24) << 20;
  const size_t mappedBefore = mallinfo2().hblks;
  void* alone = Block(kBlock);
  if (mallinfo2().hblks != mappedBefore + 1) return 1;
  // Kept to the end: freeing a block mapped alone raises the C library's
  // own thresholds past its size, which would pass for the policy.
  KeepFreedMemoryInHeap();
  const size_t mapped = mallinfo2().hblks;
  void* first = Block(kBlock);
  if (!first || mallinfo2().hblks != mapped) return 2;  // from the heap
  std::free(first);
  if (mallinfo2().fordblks < kBlock) return 3;  // kept, not given back
  void* again = Block(kBlock);
  if (again != first) return 4;  // the same pages, reused
  std::free(again);
  std::free(alone);
  return 0;
}

TEST(HeapPolicy, LargeBlocksComeFromTheHeapAndAreKeptWhenFreed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no heap history of other tests
  EXPECT_EXIT(std::exit(LargeBlocksWithPolicy()), testing::ExitedWithCode(0), "");
}
#else
TEST(HeapPolicy, LargeBlocksComeFromTheHeapAndAreKeptWhenFreed) {
  GTEST_SKIP() << "the policy is glibc's, and the sanitizers replace its heap";
}
#endif

}  // namespace
}  // namespace ruvex
