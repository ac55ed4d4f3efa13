// Parts of a read run side by side: the caller and up to threads - 1
// helpers take the next part number from one counter until none is left.
#include "platform/parallel_read.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/worker_pool.h"

namespace ruvex {

unsigned ReadThreads() { return std::clamp(UsableCores(), 1u, kMaxReadThreads); }

void RunParts(size_t count, unsigned threads, const std::function<void(size_t)>& part) {
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < count;) part(k);
  };
  const size_t helpers = std::min<size_t>(count, std::max(threads, 1u)) - (count > 0 ? 1 : 0);
  std::vector<std::thread> started;
  started.reserve(helpers);
  for (size_t h = 0; h < helpers; ++h) {
    try {
      started.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the ones started and the caller do the rest
    }
  }
  work();
  for (std::thread& t : started) t.join();
}

void MapPagesForWriting(void* data, size_t bytes, unsigned threads) {
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older kernels refuse it, and nothing happens
#endif
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  const uintptr_t page = pageSize > 0 ? uintptr_t(pageSize) : 4096;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(page - 1);
  if (end <= begin) return;
  const size_t pages = (end - begin) / page;
  const size_t parts = std::clamp<size_t>(threads, 1, pages);
  RunParts(parts, threads, [&](size_t k) {
    const uintptr_t from = begin + pages * k / parts * page, to = begin + pages * (k + 1) / parts * page;
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
  });
}

}  // namespace ruvex
