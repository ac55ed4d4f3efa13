// A few threads kept for the program's lifetime, for short jobs that run
// side by side (the route search's bound passes): starting threads for each
// query costs more than the passes save.
#pragma once
#include <functional>
#include <vector>

namespace ruvex {

// Runs every job, the first on the calling thread and the others on the
// pool's workers, and returns when all have finished. One thread at a time
// may call it; jobs must not call it themselves.
void RunSideBySide(const std::vector<std::function<void()>>& jobs);

// How many cores the program may run on (its CPU affinity, which a
// container or taskset narrows), at least 1: the most jobs worth running
// side by side.
unsigned UsableCores();

}  // namespace ruvex
