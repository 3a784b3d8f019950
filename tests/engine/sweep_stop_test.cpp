// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/column_order.h"
#include "engine/default_request.h"
#include "engine/escape_time.h"
#include "engine/failure.h"
#include "engine/render_sweep.h"
#include "engine/sweep_watcher.h"

namespace fractal {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kLargestCap = 2147483647;

// Mandelbrot at c = 1/4, the cusp of the set: the iterates rise towards 1/2,
// each pass by (1/2 - z)^2, and stand about 1/n below it after n passes.
// After 2^31 passes the step is still near 2^-62, far above the 2^-65
// spacing of extended values just below 1/2, so every pass yields a new,
// larger value: the orbit neither repeats nor escapes within any cap, and
// an unwatched point at the largest cap runs all 2^31 passes (many seconds).
constexpr Extended kCusp = 0.25L;

RenderRequest CuspPicture(int32_t width, int32_t height) {
    RenderRequest req = DefaultRequest(FractalKind::Mandelbrot, width, height, kLargestCap);
    // Zero spans: every pixel lies on the cusp.
    req.view = MappingOf({kCusp, kCusp, 0, 0});
    return req;
}

TEST(SweepStop, CuspOrbitRisesEveryPassAsTheStopTestsAssume) {
    // The claim above, checked over the first 2^20 passes: strictly rising,
    // and 1/2 - z close to 1/n, the rate the argument extrapolates from.
    constexpr int64_t kPasses = int64_t{1} << 20;
    Extended z = 0;
    for (int64_t n = 1; n <= kPasses; ++n) {
        const Extended t1 = z * z;
        const Extended next = t1 + kCusp;
        ASSERT_GT(next, z) << "pass " << n;
        z = next;
    }
    const Extended gapTimesN = (0.5L - z) * static_cast<Extended>(kPasses);
    EXPECT_GT(gapTimesN, 0.9L);
    EXPECT_LT(gapTimesN, 1.1L);
    // The engine finds no repeat either: every pass counts, none escapes.
    const EscapeResult r =
        IteratePoint(FractalKind::Mandelbrot, {kCusp, 0}, {}, static_cast<int32_t>(kPasses), 10);
    EXPECT_EQ(r, (EscapeResult{static_cast<uint32_t>(kPasses) + 1, false}));
}

TEST(SweepStop, PointInTheMiddleOfTwoToTheThirtyOnePassesStops) {
    std::atomic<bool> stop{false};
    auto point = std::async(std::launch::async, [&] {
        return IteratePoint(FractalKind::Mandelbrot, {kCusp, 0}, {}, kLargestCap, 10, &stop);
    });
    // Let it get well into the orbit, past the first passes and the search's
    // start, before asking.
    ASSERT_EQ(point.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    const auto asked = Clock::now();
    stop = true;
    EXPECT_THROW(point.get(), SweepCancelled);
    // Unwatched it would run for many seconds more.
    EXPECT_LT(Clock::now() - asked, std::chrono::seconds(2));
}

TEST(SweepStop, StopFlagDoesNotChangeResultsOrHideAnOverflow) {
    const std::atomic<bool> notSet{false};
    const std::atomic<bool> set{true};
    const PlanePoint inside{-0.1L, 0.1L};
    EXPECT_EQ(IteratePoint(FractalKind::Mandelbrot, inside, {}, 100000, 10, &notSet),
              IteratePoint(FractalKind::Mandelbrot, inside, {}, 100000, 10));
    // A point that ends within its first passes is done before any stop
    // check, and its overflow is still the overflow.
    EXPECT_EQ(IteratePoint(FractalKind::Mandelbrot, {3, 0}, {}, kLargestCap, 10, &set),
              (EscapeResult{1, true}));
    EXPECT_THROW(
        (void)IteratePoint(FractalKind::Mandelbrot, {1e3000L, 0}, {}, kLargestCap, 10, &set),
        Failure);
}

const int32_t kThreadCounts[] = {1, 2, HardwareThreads()};

TEST(SweepStop, LongOrbitsOnEveryThreadStopPromptly) {
    for (const int32_t threads : kThreadCounts) {
        SweepWatcher watcher;
        const RenderRequest req = CuspPicture(8, 3);
        auto sweep =
            std::async(std::launch::async, [&] { return RenderSweep(req, threads, &watcher); });
        ASSERT_EQ(sweep.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
        const auto asked = Clock::now();
        watcher.stopRequested = true;
        EXPECT_THROW(sweep.get(), SweepCancelled) << threads << " threads";
        EXPECT_LT(Clock::now() - asked, std::chrono::seconds(2)) << threads << " threads";
        EXPECT_EQ(watcher.columnsDone, 0) << threads << " threads";
    }
}

// Every block a watcher was given, as a grid, with a count per cell.
struct ReportedCells {
    explicit ReportedCells(const RenderRequest& req)
        : width(req.width),
          cells(static_cast<size_t>(req.width) * static_cast<size_t>(req.height)),
          times(cells.size()) {}

    void Add(int32_t column, int32_t firstRow, std::span<const TColor> block) {
        const std::lock_guard lock(mutex);
        for (size_t i = 0; i < block.size(); ++i) {
            const size_t at = (static_cast<size_t>(firstRow) + i) * static_cast<size_t>(width) +
                              static_cast<size_t>(column);
            cells[at] = block[i];
            ++times[at];
        }
    }

    int32_t width;
    std::mutex mutex;
    std::vector<TColor> cells;
    std::vector<int> times;
};

TEST(SweepStop, WatcherIsGivenEveryCellOfTheGridExactlyOnce) {
    // Taller than a block of rows, so that columns arrive in pieces.
    const RenderRequest req = DefaultRequest(FractalKind::Julia, 41, 600, 200);
    const PixelGrid unwatched = RenderSweep(req, 1);
    for (const int32_t threads : kThreadCounts) {
        ReportedCells reported(req);
        SweepWatcher watcher;
        watcher.onCells = [&](int32_t c, int32_t r, std::span<const TColor> b) {
            reported.Add(c, r, b);
        };
        const PixelGrid grid = RenderSweep(req, threads, &watcher);
        EXPECT_EQ(grid.cells, unwatched.cells) << threads << " threads";
        EXPECT_EQ(reported.cells, grid.cells) << threads << " threads";
        EXPECT_EQ(reported.times, std::vector<int>(grid.cells.size(), 1)) << threads << " threads";
        EXPECT_EQ(watcher.columnsDone, req.width) << threads << " threads";
    }
}

TEST(SweepStop, BandIsReportedInRowsOfTheWholePicture) {
    const RenderRequest req = DefaultRequest(FractalKind::Mandelbrot, 30, 700, 200);
    const PixelGrid whole = RenderSweep(req, 1);
    ReportedCells reported(req);
    SweepWatcher watcher;
    watcher.onCells = [&](int32_t c, int32_t r, std::span<const TColor> b) {
        reported.Add(c, r, b);
    };
    (void)RenderRows(req, RowRange{100, 300}, 3, &watcher);
    for (size_t i = 0; i < whole.cells.size(); ++i) {
        const size_t row = i / 30;
        const bool inBand = row >= 100 && row < 400;
        ASSERT_EQ(reported.times[i], inBand ? 1 : 0) << "cell " << i;
        if (inBand) {
            ASSERT_EQ(reported.cells[i], whole.cells[i]) << "cell " << i;
        }
    }
    EXPECT_EQ(watcher.columnsDone, 30);
}

TEST(SweepStop, StopAfterSomeColumnsGivesNoGridAndOnlyRightCells) {
    const RenderRequest req = DefaultRequest(FractalKind::Mandelbrot, 200, 40, 1000);
    const PixelGrid unwatched = RenderSweep(req, 1);
    for (const int32_t threads : kThreadCounts) {
        ReportedCells reported(req);
        SweepWatcher watcher;
        // Columns handed out after the sixth wait for its stop before they
        // count as done: however the threads are scheduled, the stop then
        // comes while most columns are still to be handed out.
        watcher.onCells = [&](int32_t c, int32_t r, std::span<const TColor> b) {
            reported.Add(c, r, b);
            const int32_t rank = RankOfColumn(c, req.width);
            if (rank == 5) {
                watcher.stopRequested = true;
            }
            while (rank > 5 && !watcher.stopRequested) {
                std::this_thread::yield();
            }
        };
        EXPECT_THROW((void)RenderSweep(req, threads, &watcher), SweepCancelled)
            << threads << " threads";
        EXPECT_GT(watcher.columnsDone, 0) << threads << " threads";
        EXPECT_LT(watcher.columnsDone, req.width) << threads << " threads";
        for (size_t i = 0; i < reported.cells.size(); ++i) {
            if (reported.times[i] != 0) {
                ASSERT_EQ(reported.times[i], 1) << "cell " << i;
                ASSERT_EQ(reported.cells[i], unwatched.cells[i]) << "cell " << i;
            }
        }
    }
}

TEST(SweepStop, StopAskedBeforeTheSweepRunsNothing) {
    for (const int32_t width : {10, 0}) {
        SweepWatcher watcher;
        watcher.stopRequested = true;
        bool anyCells = false;
        watcher.onCells = [&](int32_t, int32_t, std::span<const TColor>) { anyCells = true; };
        EXPECT_THROW(
            (void)RenderSweep(DefaultRequest(FractalKind::Mandelbrot, width, 10), 2, &watcher),
            SweepCancelled)
            << width << " columns";
        EXPECT_FALSE(anyCells);
    }
}

// The caller's work alongside a sweep runs once, on the calling thread,
// while the other threads already take the columns: here it waits until
// they have finished them all (a minute at most, so that a sweep that kept
// them waiting fails rather than hangs).
TEST(SweepStop, AlongsideWorkRunsOnceOnTheCallingThreadWhileTheOthersRender) {
    struct Case {
        int32_t threads;
        int32_t width;
        bool stopFirst;
        int32_t calls;  // of the alongside work
        const char* why;
    };
    const Case cases[] = {
        {4, 60, false, 1, "the three others render every column while it runs"},
        {1, 20, false, 1, "alone, the caller runs it, then every column"},
        {4, 20, true, 1, "a sweep stopped at once still runs it"},
        {4, 0, false, 0, "a picture without cells starts no sweep"},
    };
    for (const Case& c : cases) {
        const RenderRequest req = DefaultRequest(FractalKind::Mandelbrot, c.width, 30);
        SweepWatcher watcher;
        watcher.stopRequested = c.stopFirst;
        int32_t calls = 0;
        std::thread::id ranOn;
        bool othersRendered = false;
        watcher.alongside = [&] {
            ++calls;
            ranOn = std::this_thread::get_id();
            const auto deadline = Clock::now() + std::chrono::minutes(1);
            while (c.threads > 1 && !c.stopFirst && watcher.columnsDone.load() < c.width &&
                   Clock::now() < deadline) {
                std::this_thread::yield();
            }
            othersRendered = watcher.columnsDone.load() == c.width;
        };
        try {
            const PixelGrid grid = RenderSweep(req, c.threads, &watcher);
            EXPECT_FALSE(c.stopFirst) << c.why;
            EXPECT_EQ(grid.cells, RenderSweep(req, 1).cells) << c.why;
        } catch (const SweepCancelled&) {
            EXPECT_TRUE(c.stopFirst) << c.why;
        }
        EXPECT_EQ(calls, c.calls) << c.why;
        if (c.calls > 0) {
            EXPECT_EQ(ranOn, std::this_thread::get_id()) << c.why;
        }
        if (c.threads > 1 && !c.stopFirst && c.width > 0) {
            EXPECT_TRUE(othersRendered) << c.why;
        }
    }
}

TEST(SweepStop, OverflowWinsOverTheStopsItCauses) {
    // Column 0 runs the cusp's endless orbit while column 1 overflows at its
    // first pass on another thread: the failure stops column 0 in mid-orbit,
    // and its message, not a cancellation, comes out, promptly. (On one
    // thread column 0 would run to its end first.)
    RenderRequest req = CuspPicture(2, 1);
    req.view = MappingOf({kCusp, 2e3000L, 0, 0});
    ASSERT_EQ(ColumnToX(req.view, 0, 2), kCusp);
    for (const int32_t threads : {2, HardwareThreads()}) {
        SweepWatcher watcher;
        const auto start = Clock::now();
        try {
            (void)RenderSweep(req, threads, &watcher);
            ADD_FAILURE() << "no failure on " << threads << " threads";
        } catch (const Failure& f) {
            EXPECT_EQ(f.kind(), FailureKind::Overflow) << threads << " threads";
            EXPECT_STREQ(f.what(), "Floating point overflow");
        }
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(2)) << threads << " threads";
    }
}

}  // namespace
}  // namespace fractal
