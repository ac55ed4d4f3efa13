// Short jobs side by side (the contacts' readers, the blocks of a sort) on
// threads kept for the program's lifetime: starting threads for each call
// costs more than the jobs save.
#pragma once
#include <functional>
#include <vector>

namespace ruvex {

// Runs every job, on the calling thread and up to kMaxBuildThreads - 1
// workers, and returns when all have finished. Calls may run at once and
// jobs may call it themselves (ParallelBuild's kept threads).
void RunSideBySide(const std::vector<std::function<void()>>& jobs);

// How many cores the program may run on (its CPU affinity, which a
// container or taskset narrows), at least 1: the most jobs worth running
// side by side.
unsigned UsableCores();

}  // namespace ruvex
