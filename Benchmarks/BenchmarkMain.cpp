#include <benchmark/benchmark.h>

// Entry of the benchmark program.
BENCHMARK_MAIN();
