// SPDX-License-Identifier: GPL-3.0-or-later
// The speed goals as ratios of two runs taken side by side: each iteration
// times the baseline and the contender back to back, and the ratio is that
// of their fastest times, the least disturbed by whatever else the machine
// is doing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_views.h"
#include "bench/cycle_clock.h"
#include "bench/minimal_loop.h"
#include "bench/point_loops.h"
#include "bench/registration.h"
#include "engine/escape_time_plain.h"

namespace fractal::bench {

namespace {

double SecondsOf(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Reports speedup = fastest baseline time / fastest contender time.
void SideBySide(benchmark::State& state, const std::function<void()>& baseline,
                const std::function<void()>& contender) {
    double fastestBaseline = std::numeric_limits<double>::infinity();
    double fastestContender = fastestBaseline;
    for (auto _ : state) {
        const double b = SecondsOf(baseline);
        const double c = SecondsOf(contender);
        fastestBaseline = std::min(fastestBaseline, b);
        fastestContender = std::min(fastestContender, c);
        state.SetIterationTime(b + c);
    }
    state.counters["baseline_ms"] = fastestBaseline * 1e3;
    state.counters["contender_ms"] = fastestContender * 1e3;
    state.counters["speedup"] = fastestBaseline / fastestContender;
}

void AllThreadsOverOne(benchmark::State& state, const BenchView& view) {
    const RenderRequest request = RequestFor(view);
    const int32_t all = HardwareThreads();
    SideBySide(
        state, [&] { benchmark::DoNotOptimize(RenderSweep(request, 1).cells.data()); },
        [&] { benchmark::DoNotOptimize(RenderSweep(request, all).cells.data()); });
    state.counters["threads"] = all;
    state.counters["speedup_per_thread"] = state.counters["speedup"] / all;
}

// Returns the passes the plain loop runs over the view's picture.
double LoopOverLoop(benchmark::State& state, PointLoop baseline, PointLoop loop,
                    const BenchView& view) {
    const RenderRequest request = RequestFor(view);
    const std::vector<PlanePoint> points = PicturePoints(request);
    SideBySide(
        state, [&] { benchmark::DoNotOptimize(RunOverPoints(baseline, request, points)); },
        [&] { benchmark::DoNotOptimize(RunOverPoints(loop, request, points)); });
    return static_cast<double>(PlainPasses(request, points));
}

void LoopOverMinimal(benchmark::State& state, PointLoop loop, const BenchView& view) {
    const double passes = LoopOverLoop(state, MinimalLoop, loop, view);
    state.counters["minimal_ns_per_pass"] = state.counters["baseline_ms"] * 1e6 / passes;
}

// The kernel against the plain loop, with both in cycles a pass from a
// clock taken in the same run. Passes are the plain loop's, so where orbits
// repeat the kernel's include those its search skips; on the deep zoom,
// where none repeats, they are the lane-passes it really runs.
void KernelOverMinimal(benchmark::State& state, const BenchView& view) {
    const RenderRequest request = RequestFor(view);
    const std::vector<PlanePoint> points = PicturePoints(request);
    const double passes = static_cast<double>(PlainPasses(request, points));
    SideBySide(
        state, [&] { benchmark::DoNotOptimize(RunOverPoints(MinimalLoop, request, points)); },
        [&] { benchmark::DoNotOptimize(RunKernelOverColumns(request, points)); });
    const double nsPerCycle = NanosecondsPerCycle();
    state.counters["ghz"] = 1 / nsPerCycle;
    state.counters["minimal_ns_per_pass"] = state.counters["baseline_ms"] * 1e6 / passes;
    state.counters["kernel_ns_per_pass"] = state.counters["contender_ms"] * 1e6 / passes;
    state.counters["minimal_cycles_per_pass"] = state.counters["minimal_ns_per_pass"] / nsPerCycle;
    state.counters["kernel_cycles_per_pass"] = state.counters["kernel_ns_per_pass"] / nsPerCycle;
}

// The same picture rendered by as many one-thread sweeps at once as there
// are hardware threads (each on a thread of its own, started before the
// clock), the most the machine gives for this work.
void IndependentSweeps(const RenderRequest& request, int32_t count) {
    std::vector<std::thread> others;
    others.reserve(static_cast<size_t>(count - 1));
    for (int32_t i = 1; i < count; ++i) {
        others.emplace_back(
            [&request] { benchmark::DoNotOptimize(RenderSweep(request, 1).cells.data()); });
    }
    benchmark::DoNotOptimize(RenderSweep(request, 1).cells.data());
    for (std::thread& t : others) {
        t.join();
    }
}

// All threads on one picture against as many independent one-thread
// renders of it at once: share_of_independent is the sweep's time a
// picture over theirs (1 = the sweep loses nothing to sharing a picture).
void SweepOverIndependent(benchmark::State& state, const BenchView& view) {
    const RenderRequest request = RequestFor(view);
    const int32_t all = HardwareThreads();
    SideBySide(
        state, [&] { IndependentSweeps(request, all); },
        [&] { benchmark::DoNotOptimize(RenderSweep(request, all).cells.data()); });
    state.counters["threads"] = all;
    state.counters["share_of_independent"] = state.counters["speedup"] / all;
}

// The interleaved column order against left to right, on all threads.
void InterleavedOverLeftToRight(benchmark::State& state, const BenchView& view) {
    const RenderRequest request = RequestFor(view);
    const int32_t all = HardwareThreads();
    const RowRange rows{0, request.height};
    SideBySide(
        state,
        [&] {
            benchmark::DoNotOptimize(
                RenderRowsInOrder(request, rows, all, nullptr, SweepOrder::LeftToRight)
                    .cells.data());
        },
        [&] { benchmark::DoNotOptimize(RenderSweep(request, all).cells.data()); });
}

// The kernel looking at a stop flag that is never set against the kernel
// with none, as a watched sweep that runs to its end runs it.
void KernelWatchedOverUnwatched(benchmark::State& state, const BenchView& view) {
    const RenderRequest request = RequestFor(view);
    const std::vector<PlanePoint> points = PicturePoints(request);
    static const std::atomic<bool> never{false};
    SideBySide(
        state, [&] { benchmark::DoNotOptimize(RunKernelOverColumns(request, points)); },
        [&] { benchmark::DoNotOptimize(RunKernelOverColumns(request, points, &never)); });
}

// The kernel against the loop it replaces in the sweep, IteratePoint point
// by point; for Julia2 the two-lane cubic kernel against its one-point loop.
void KernelOverIteratePoint(benchmark::State& state, const BenchView& view) {
    const RenderRequest request = RequestFor(view);
    const std::vector<PlanePoint> points = PicturePoints(request);
    const double passes = static_cast<double>(PlainPasses(request, points));
    SideBySide(
        state,
        [&] { benchmark::DoNotOptimize(RunOverPoints(IteratePointUnwatched, request, points)); },
        [&] { benchmark::DoNotOptimize(RunKernelOverColumns(request, points)); });
    state.counters["loop_ns_per_pass"] = state.counters["baseline_ms"] * 1e6 / passes;
    state.counters["kernel_ns_per_pass"] = state.counters["contender_ms"] * 1e6 / passes;
}

void Register(const std::string& name, const std::function<void(benchmark::State&)>& body) {
    benchmark::RegisterBenchmark(name.c_str(), body)
        ->Iterations(5)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

void RegisterRatioBenchmarks() {
    for (const BenchView& view : BenchViews()) {
        Register("Ratio/AllThreadsOverOne/" + view.name,
                 [view](benchmark::State& s) { AllThreadsOverOne(s, view); });
        Register("Ratio/IteratePointOverMinimal/" + view.name,
                 [view](benchmark::State& s) { LoopOverMinimal(s, IteratePointUnwatched, view); });
        Register("Ratio/KernelOverMinimal/" + view.name,
                 [view](benchmark::State& s) { KernelOverMinimal(s, view); });
        Register("Ratio/KernelOverIteratePoint/" + view.name,
                 [view](benchmark::State& s) { KernelOverIteratePoint(s, view); });
        Register("Ratio/IteratePointPlainOverMinimal/" + view.name,
                 [view](benchmark::State& s) { LoopOverMinimal(s, IteratePointPlain, view); });
        // What looking at a stop flag costs the loop (a speedup below 1).
        Register("Ratio/WatchedOverUnwatched/" + view.name, [view](benchmark::State& s) {
            LoopOverLoop(s, IteratePointUnwatched, IteratePointWatched, view);
        });
        Register("Ratio/KernelWatchedOverUnwatched/" + view.name,
                 [view](benchmark::State& s) { KernelWatchedOverUnwatched(s, view); });
        Register("Ratio/SweepOverIndependent/" + view.name,
                 [view](benchmark::State& s) { SweepOverIndependent(s, view); });
        Register("Ratio/InterleavedOverLeftToRight/" + view.name,
                 [view](benchmark::State& s) { InterleavedOverLeftToRight(s, view); });
    }
}

}  // namespace fractal::bench
