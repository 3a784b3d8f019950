// SPDX-License-Identifier: GPL-3.0-or-later
#include <benchmark/benchmark.h>

#include "bench/registration.h"

// Registers the three groups of benchmarks, then lets the library read its arguments and run them;
// an unrecognized argument returns 1 before anything is timed.
int main(int argc, char** argv) {
    fractal::bench::RegisterIteratePointBenchmarks();
    fractal::bench::RegisterRenderSweepBenchmarks();
    fractal::bench::RegisterRatioBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
