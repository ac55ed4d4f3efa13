// Running the parts of one job side by side on a few threads: for reading a
// large input whose parts are independent (the pieces of one file, several
// files). The threads are kept for the program's lifetime and shared by all
// callers, the build's loops included (thread_pool.h); each caller works on
// its own job too, so callers on any thread (a part included) may use it at
// once.
#pragma once
#include <cstddef>
#include <functional>

#include "platform/thread_pool.h"

namespace ruvex {

// The most threads a read runs on, whatever the machine has: past this the
// memory bandwidth, not the cores, bounds a parse.
inline constexpr unsigned kMaxReadThreads = kMaxPoolThreads + 1;  // the caller and the kept threads

// Threads for a read: UsableCores(), at most kMaxReadThreads, at least 1.
unsigned ReadThreads();

// Calls part(0) .. part(count - 1), each exactly once, on at most `threads`
// threads (the calling thread is one of them), and returns when all have
// returned. Parts are handed out in order, so with one thread they run in
// order on the caller. When no thread is free (or none can be started) the
// caller runs them all. `part` must not throw.
void RunParts(size_t count, unsigned threads, const std::function<void(size_t)>& part);

// Runs `mine` on the caller and `beside` on another thread (or on the
// caller after `mine` when no thread is free), and returns when both have
// returned. What `mine` allocates comes from the caller's heap: a large
// buffer made on another thread would come from that thread's heap, which
// maps a large block afresh at every call. Neither may throw.
void RunBeside(const std::function<void()>& mine, const std::function<void()>& beside);

// Maps the whole memory pages of a large buffer that is about to be written
// (without changing what they hold), on up to `threads` threads: the first
// writes to fresh memory are page faults, one per 4 KiB, and a few threads
// take them side by side faster than the writes would one after another.
// Only a hint: where the system cannot, nothing happens.
void MapPagesForWriting(void* data, size_t bytes, unsigned threads);

}  // namespace ruvex
