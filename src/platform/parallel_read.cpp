// Parts of a read run side by side: the caller and up to threads - 1 of
// the program's kept threads (thread_pool.h) take the next part number from
// one counter until none is left.
#include "platform/parallel_read.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "platform/thread_pool.h"
#include "platform/worker_pool.h"

namespace ruvex {

unsigned ReadThreads() { return std::clamp(UsableCores(), 1u, kMaxReadThreads); }

void RunParts(size_t count, unsigned threads, const std::function<void(size_t)>& part) {
  const size_t helpers = std::min<size_t>(count, std::max(threads, 1u)) - (count > 0 ? 1 : 0);
  if (helpers == 0) {
    for (size_t k = 0; k < count; ++k) part(k);
    return;
  }
  RunOnPool(count, unsigned(std::min<size_t>(helpers, kMaxReadThreads - 1)), [&part](size_t k, unsigned) { part(k); });
}

void RunBeside(const std::function<void()>& mine, const std::function<void()>& beside) {
  RunOnPool(1, 1, [&beside](size_t, unsigned) { beside(); }, &mine);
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
