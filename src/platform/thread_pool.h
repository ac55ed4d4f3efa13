// The program's one set of kept threads, shared by the build's parallel
// loops (ParallelBuild) and the parts of reads (RunParts, RunBeside): a
// process that imports a feed starts its threads once, not once per kind
// of work.
#pragma once
#include <cstddef>
#include <functional>

namespace ruvex {

// The most kept threads, besides the callers.
inline constexpr unsigned kMaxPoolThreads = 7;

// Calls item(i, worker) for every i in [0, count), each exactly once,
// handing the indices out in order to the calling thread (worker 0) and to
// at most `helpers` kept threads (workers 1 .. helpers, each number used
// by one thread of this call), and returns when every call has returned.
// The caller runs `first` (when given) before it takes items. The caller
// never waits for a thread to start or wake: it takes items from the start
// and waits at the end only for the threads that joined in. Calls may run
// at once on several threads and nest (an item may call again); with no
// helpers all items run on the caller in index order. Nothing may throw.
void RunOnPool(size_t count, unsigned helpers, const std::function<void(size_t item, unsigned worker)>& item,
               const std::function<void()>* first = nullptr);

// Starts the kept threads in the background, when they are not running
// yet, so that a call that soon wants them finds some awake: the caller
// pays for starting one thread, which starts the others.
void StartPoolThreads();

}  // namespace ruvex
