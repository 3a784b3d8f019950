// SPDX-License-Identifier: GPL-3.0-or-later
// Whole sweeps on one thread and on all of them.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_views.h"
#include "bench/registration.h"

namespace fractal::bench {

namespace {

// Times whole renders of each view, once with one thread and once with HardwareThreads(). The
// plain loop's passes are counted before the timed loop and serve as the items, so rates for the
// two thread counts share one measure of work. Wall-clock time is used because the work is spread
// over several threads.
void Sweep(benchmark::State& state, const BenchView& view, int32_t threads) {
    const RenderRequest request = RequestFor(view);
    const int64_t passes = PlainPasses(request, PicturePoints(request));
    for (auto _ : state) {
        benchmark::DoNotOptimize(RenderSweep(request, threads).cells.data());
    }
    state.SetItemsProcessed(state.iterations() * passes);
    state.counters["threads"] = threads;
}

}  // namespace

void RegisterRenderSweepBenchmarks() {
    for (const BenchView& view : BenchViews()) {
        for (const int32_t threads : {1, HardwareThreads()}) {
            const std::string name =
                "RenderSweep/" + view.name + "/threads:" + std::to_string(threads);
            benchmark::RegisterBenchmark(name.c_str(), Sweep, view, threads)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
}

}  // namespace fractal::bench
