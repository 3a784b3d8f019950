// SPDX-License-Identifier: GPL-3.0-or-later
// One thread, every point of a picture: the engine's loop with and without
// its search for cycles, the pass kernel, and the minimal loop they are
// measured against.
#include <benchmark/benchmark.h>

#include "bench/bench_views.h"
#include "bench/minimal_loop.h"
#include "bench/point_loops.h"
#include "bench/registration.h"
#include "engine/escape_time_plain.h"

namespace fractal::bench {

namespace {

// Checks each way of running the loop against MinimalLoop before timing it, so that a loop with
// wrong results reports an error in place of a speed. The points, the check and the pass count are
// all done before the timed loop starts. Rates are in passes of the plain loop, one number for
// every loop on the same view, so a loop that skips part of a repeating orbit shows a higher rate.
// Registration pairs each view with the four one-point loops and then with the kernel.
bool AgreesWithMinimalLoop(PointLoop loop, const RenderRequest& request,
                           const std::vector<PlanePoint>& points) {
    const PlanePoint constant{request.C_real, request.C_imag};
    for (const PlanePoint& p : points) {
        if (!(loop(request.kind, p, constant, request.MaxIterations, request.EscapeLimit) ==
              MinimalLoop(request.kind, p, constant, request.MaxIterations, request.EscapeLimit))) {
            return false;
        }
    }
    return true;
}

void IterateEveryPoint(benchmark::State& state, PointLoop loop, const BenchView& view) {
    const RenderRequest request = RequestFor(view);
    const std::vector<PlanePoint> points = PicturePoints(request);
    if (!AgreesWithMinimalLoop(loop, request, points)) {
        state.SkipWithError("results differ from the minimal loop");
        return;
    }
    const int64_t passes = PlainPasses(request, points);
    for (auto _ : state) {
        benchmark::DoNotOptimize(RunOverPoints(loop, request, points));
    }
    // Items are plain passes: if every point of a 300 x 300 view ran 301 passes, one iteration
    // would add 90,000 x 301 = 27,090,000.
    state.SetItemsProcessed(state.iterations() * passes);
}

// The same for the pass kernel, a column at a time as the sweep runs it.
void IterateEveryPointInLanes(benchmark::State& state, const BenchView& view) {
    const RenderRequest request = RequestFor(view);
    const std::vector<PlanePoint> points = PicturePoints(request);
    // The check holds a result for every point of the picture; the timed run below reuses one
    // column of them, so this larger buffer stays out of the measurement.
    const std::vector<EscapeResult> results = KernelResults(request, points);
    const PlanePoint constant{request.C_real, request.C_imag};
    for (size_t i = 0; i < points.size(); ++i) {
        if (!(results[i] == MinimalLoop(request.kind, points[i], constant, request.MaxIterations,
                                        request.EscapeLimit))) {
            state.SkipWithError("results differ from the minimal loop");
            return;
        }
    }
    const int64_t passes = PlainPasses(request, points);
    for (auto _ : state) {
        benchmark::DoNotOptimize(RunKernelOverColumns(request, points));
    }
    state.SetItemsProcessed(state.iterations() * passes);
}

}  // namespace

void RegisterIteratePointBenchmarks() {
    // MinimalLoop is timed through the same function pointer as the others, so the cost of the
    // indirect call is in every row.
    const struct {
        const char* name;
        PointLoop loop;
    } loops[] = {
        {"IteratePoint/", IteratePointUnwatched},
        {"IteratePointWatched/", IteratePointWatched},
        {"IteratePointPlain/", IteratePointPlain},
        {"MinimalLoop/", MinimalLoop},
    };
    for (const BenchView& view : BenchViews()) {
        for (const auto& l : loops) {
            benchmark::RegisterBenchmark((l.name + view.name).c_str(), IterateEveryPoint, l.loop,
                                         view)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
        benchmark::RegisterBenchmark(("PassLanes/" + view.name).c_str(), IterateEveryPointInLanes,
                                     view)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

}  // namespace fractal::bench
