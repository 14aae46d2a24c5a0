// Google Benchmark's entry point for every benchmark in bench/.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
