#pragma once
// The main of every benchmark suite: Google Benchmark's, except that a benchmark that reports an
// error (it could not run its pair, a mesh was missing, a cache missed) makes the suite exit 1,
// so `make bench` fails with it instead of passing having measured nothing.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <vector>

namespace sortie_bench {

class FailureCountingReporter : public benchmark::ConsoleReporter {
public:
    using benchmark::ConsoleReporter::ConsoleReporter;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.error_occurred) ++failures;
        benchmark::ConsoleReporter::ReportRuns(runs);
    }
    int failures = 0;
};

inline int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    FailureCountingReporter console(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                          : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&console);
    benchmark::Shutdown();
    if (console.failures > 0) {
        std::fprintf(stderr, "%d benchmark(s) reported an error\n", console.failures);
        return 1;
    }
    return 0;
}

}  // namespace sortie_bench

#define SORTIE_BENCHMARK_MAIN()                \
    int main(int argc, char** argv) {          \
        return sortie_bench::main(argc, argv); \
    }
