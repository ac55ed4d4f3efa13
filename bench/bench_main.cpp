// The one entry point of the benchmark program; each bench file adds its own
// benchmarks.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
