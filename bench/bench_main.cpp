// The main of every benchmark program: it runs the benchmarks that the command line selects and fails,
// saying so, when that is none (a filter that matches nothing, or no module to measure), so that a run
// that measured nothing does not pass for one that did.

#include <benchmark/benchmark.h>

#include <cstdio>

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const size_t ran = benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (ran > 0) return 0;
    std::fprintf(stderr, "%s: nothing was measured\n", argv[0]);
    return 1;
}
