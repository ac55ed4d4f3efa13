// A bounded parallel loop for the steps of a build whose items are
// independent, on workers kept for the program's lifetime: the call returns
// when every item is done, each exactly once, and every item writes only
// its own results, so the output is the same whatever the thread count.
#pragma once
#include <cstddef>
#include <functional>

#include "platform/thread_pool.h"

namespace ruvex {

inline constexpr unsigned kMaxBuildThreads = kMaxPoolThreads + 1;  // the caller and the kept threads

// The threads worth using for `work` units when each thread should get at
// least `workPerThread` of them: 1 for small work, never more than the
// usable cores nor kMaxBuildThreads.
unsigned BuildThreads(size_t work, size_t workPerThread);

// Calls item(i, worker) for every i in [0, count), handing the indices out
// in order to `threads` workers (the calling thread is worker 0); worker
// numbers lie in [0, threads), so that each can keep its own scratch space.
// Returns when every call has returned. With one thread, or one item, all
// calls run on the calling thread in index order.
void ParallelBuild(size_t count, unsigned threads, const std::function<void(size_t item, unsigned worker)>& item);

}  // namespace ruvex
