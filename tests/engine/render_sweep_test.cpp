// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/render_sweep.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/default_request.h"
#include "engine/escape_time_plain.h"
#include "engine/failure.h"

namespace fractal {
namespace {

// Every cell must be the colour of its own pixel's point: column c maps to
// x, row r (from the top) maps to y; its result is that of running every
// pass, whatever the sweep skipped.
void ExpectCellsMatchTheirPoints(const RenderRequest& req, const PixelGrid& grid) {
    ASSERT_EQ(grid.width, req.width);
    ASSERT_EQ(grid.height, req.height);
    ASSERT_EQ(grid.cells.size(), static_cast<size_t>(req.width) * static_cast<size_t>(req.height));
    for (int32_t c = 0; c < req.width; ++c) {
        for (int32_t r = 0; r < req.height; ++r) {
            const PlanePoint p{ColumnToX(req.view, c, req.width), RowToY(req.view, r, req.height)};
            const EscapeResult e = IteratePointPlain(req.kind, p, {req.C_real, req.C_imag},
                                                     req.MaxIterations, req.EscapeLimit);
            ASSERT_EQ(grid.At(c, r), PixelColor(e, req.factors)) << "cell " << c << ", " << r;
        }
    }
}

TEST(RenderSweep, CellsAreTheirPixelsColoursForEveryKind) {
    for (const FractalKind kind :
         {FractalKind::Mandelbrot, FractalKind::Julia, FractalKind::Julia2}) {
        // Not square, so a transposed grid cannot pass.
        const RenderRequest req = DefaultRequest(kind, 37, 23, 100);
        ExpectCellsMatchTheirPoints(req, RenderSweep(req));
    }
}

TEST(RenderSweep, DefaultMandelbrotPictureHasEveryCellWritten) {
    const RenderRequest req = DefaultRequest(FractalKind::Mandelbrot, 300, 300);
    const PixelGrid grid = RenderSweep(req);
    ExpectCellsMatchTheirPoints(req, grid);
    // The set's interior is black and the picture is not all one colour.
    EXPECT_EQ(grid.At(150, 150), 0u);
    EXPECT_NE(grid.At(0, 0), grid.At(150, 150));
}

TEST(RenderSweep, EmptyPicturesDoNoArithmetic) {
    RenderRequest overflowing = DefaultRequest(FractalKind::Mandelbrot, 0, 5);
    // Every point would overflow if anything were iterated.
    overflowing.view = MappingOf({1e3000L, 1e3000L, 0, 0});
    for (const auto& [w, h] : {std::pair{0, 5}, {5, 0}, {-3, 4}, {0, 0}, {-1, -1}}) {
        overflowing.width = w;
        overflowing.height = h;
        const PixelGrid grid = RenderSweep(overflowing);
        EXPECT_TRUE(grid.cells.empty()) << w << " x " << h;
        EXPECT_EQ(grid.width, w);
        EXPECT_EQ(grid.height, h);
    }
}

TEST(RenderSweep, SingleColumnLiesAtXmin) {
    RenderRequest req = DefaultRequest(FractalKind::Mandelbrot, 1, 40);
    req.factors = {1, 1, 1};
    ExpectCellsMatchTheirPoints(req, RenderSweep(req));
    EXPECT_EQ(ColumnToX(req.view, 0, 1), req.view.window().Xmin);
}

TEST(RenderSweep, CapOfMinusOneIsAllBlack) {
    const PixelGrid grid = RenderSweep(DefaultRequest(FractalKind::Julia, 20, 20, -1));
    for (const TColor c : grid.cells) {
        ASSERT_EQ(c, 0u);
    }
}

// The calling thread's processors limited to the first `count` it may run
// on, and given back at the end of the scope.
class FewerProcessors {
  public:
    explicit FewerProcessors(int count) {
        CPU_ZERO(&before_);
        EXPECT_EQ(sched_getaffinity(0, sizeof before_, &before_), 0);
        cpu_set_t fewer;
        CPU_ZERO(&fewer);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
            if (CPU_ISSET(cpu, &before_)) {
                CPU_SET(cpu, &fewer);
                ++taken;
            }
        }
        EXPECT_EQ(sched_setaffinity(0, sizeof fewer, &fewer), 0);
    }
    ~FewerProcessors() { sched_setaffinity(0, sizeof before_, &before_); }
    FewerProcessors(const FewerProcessors&) = delete;
    FewerProcessors& operator=(const FewerProcessors&) = delete;

  private:
    cpu_set_t before_;
};

TEST(HardwareThreads, CountsTheProcessorsThisProcessMayRunOn) {
    // Under taskset or a cluster's allocation, more threads than processors
    // would only take turns.
    const int32_t all = HardwareThreads();
    ASSERT_GE(all, 1);
    {
        const FewerProcessors one(1);
        EXPECT_EQ(HardwareThreads(), 1) << "one processor allowed";
    }
    if (all >= 2) {
        const FewerProcessors two(2);
        EXPECT_EQ(HardwareThreads(), 2) << "two processors allowed";
    }
    EXPECT_EQ(HardwareThreads(), all) << "every processor given back";
}

TEST(RenderSweep, SameGridOnAnyNumberOfThreads) {
    // Columns of very different cost, so the threads take them in a
    // different order on every run.
    const RenderRequest req = DefaultRequest(FractalKind::Mandelbrot, 97, 61, 1000);
    const PixelGrid alone = RenderSweep(req, 1);
    ExpectCellsMatchTheirPoints(req, alone);
    struct Case {
        int32_t threads;
        const char* why;
    };
    const Case cases[] = {
        {2, "two threads"},
        {7, "a count that does not divide the width"},
        {HardwareThreads(), "every hardware thread"},
        {500, "more threads than columns"},
        {0, "zero runs on the calling thread"},
        {-3, "so does a negative count"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RenderSweep(req, c.threads).cells, alone.cells) << c.why;
    }
    EXPECT_EQ(RenderSweep(req).cells, alone.cells) << "the default";
}

// Columns whose top pixel overflows when iterated on its own.
std::vector<int32_t> OverflowingColumns(const RenderRequest& req) {
    std::vector<int32_t> columns;
    for (int32_t c = 0; c < req.width; ++c) {
        const PlanePoint p{ColumnToX(req.view, c, req.width), RowToY(req.view, 0, req.height)};
        try {
            (void)IteratePointPlain(req.kind, p, {}, req.MaxIterations, req.EscapeLimit);
        } catch (const Failure&) {
            columns.push_back(c);
        }
    }
    return columns;
}

// The sweep runs the quadratic kinds through the pass kernel: whole
// pictures, a deep zoom among them, on any number of threads, cell for cell
// the one-point loop's.
TEST(RenderSweep, KernelPicturesAreTheOnePointLoopsOnAnyNumberOfThreads) {
    const Extended zoomRe = -0.743643887037158704752L;
    const Extended zoomIm = 0.131825904205311970493L;
    const Extended half = 0.5e-12L;
    RenderRequest deep = DefaultRequest(FractalKind::Mandelbrot, 40, 40, 3000);
    deep.view = DeriveSpans(
        WithBounds(ViewWindow{}, {zoomRe - half, zoomRe + half, zoomIm - half, zoomIm + half}));
    const struct {
        RenderRequest request;
        const char* why;
    } pictures[] = {
        {DefaultRequest(FractalKind::Mandelbrot, 120, 90, 1000), "Mandelbrot"},
        {DefaultRequest(FractalKind::Julia, 120, 90, 1000), "Julia"},
        {DefaultRequest(FractalKind::Julia2, 60, 45, 300), "Julia2, two points at a time"},
        {deep, "deep zoom"},
    };
    for (const auto& picture : pictures) {
        const PixelGrid alone = RenderSweep(picture.request, 1);
        ExpectCellsMatchTheirPoints(picture.request, alone);
        for (const int32_t threads : {2, 3, 7, HardwareThreads(), 200}) {
            EXPECT_EQ(RenderSweep(picture.request, threads).cells, alone.cells)
                << picture.why << ", " << threads << " threads";
        }
    }
}

TEST(RenderSweep, OverflowInOneColumnYieldsNoGridOnAnyNumberOfThreads) {
    // x * x overflows from about 1.09e2466 on.
    struct Case {
        ViewBounds bounds;
        int32_t column;
        const char* why;
    };
    const Case cases[] = {
        {{-1.1e2466L, 1.1e2466L, 0, 1}, 0, "the first column, taken at once"},
        {{0, 1.1e2466L * 64 / 63, 0, 1}, 63, "the last column, taken when all else is done"},
    };
    for (const Case& c : cases) {
        RenderRequest req = DefaultRequest(FractalKind::Mandelbrot, 64, 16);
        req.view = MappingOf(c.bounds);
        ASSERT_EQ(OverflowingColumns(req), std::vector<int32_t>{c.column}) << c.why;
        for (const int32_t threads : {1, 3, HardwareThreads()}) {
            try {
                (void)RenderSweep(req, threads);
                ADD_FAILURE() << c.why << ": no failure on " << threads << " threads";
            } catch (const Failure& f) {
                EXPECT_EQ(f.kind(), FailureKind::Overflow) << c.why;
                EXPECT_STREQ(f.what(), "Floating point overflow") << c.why;
            }
        }
    }
}

TEST(RenderSweep, OverflowInOnePixelYieldsNoGrid) {
    RenderRequest req = DefaultRequest(FractalKind::Mandelbrot, 10, 10);
    req.view = MappingOf({0, 1e3000L, 0, 1});
    try {
        (void)RenderSweep(req);
        FAIL() << "no failure";
    } catch (const Failure& f) {
        EXPECT_EQ(f.kind(), FailureKind::Overflow);
        EXPECT_STREQ(f.what(), "Floating point overflow");
    }
}

TEST(RenderSweep, PicturesBeyondTheMemoryLimitFailBeforeAllocating) {
    const RenderRequest huge = DefaultRequest(FractalKind::Mandelbrot, 2147483647, 2147483647);
    try {
        (void)RenderSweep(huge);
        FAIL() << "no failure";
    } catch (const Failure& f) {
        EXPECT_EQ(f.kind(), FailureKind::Resources);
        EXPECT_STREQ(f.what(), "Out of system resources");
    }
    EXPECT_TRUE(PictureFits(16384, 16384));
    EXPECT_FALSE(PictureFits(16385, 16384));
    EXPECT_FALSE(PictureFits(100000, 100000));
    EXPECT_FALSE(PictureFits(0, 300));
}

// The rows `first` to `first + count - 1` of a whole grid.
std::vector<TColor> RowsOf(const PixelGrid& whole, int32_t first, int32_t count) {
    const auto begin = whole.cells.begin() + static_cast<std::ptrdiff_t>(first) * whole.width;
    return {begin, begin + static_cast<std::ptrdiff_t>(count) * whole.width};
}

TEST(RenderRows, BandsAreExactlyThoseRowsOfTheWholeSweep) {
    struct Case {
        int32_t first;
        int32_t count;
        int32_t threads;
        const char* reason;
    };
    const Case cases[] = {
        {0, 300, 1, "the whole picture as one band"},
        {0, 1, 1, "the top row maps to Ymin"},
        {299, 1, 4, "the bottom row, mapped with the whole height, not the band's"},
        {150, 1, 2, "the middle row lies exactly on the real axis"},
        {37, 256, 15, "a band longer than the sweep's row block, across its boundary"},
        {255, 2, 3, "two rows across the row block boundary"},
    };
    for (const FractalKind kind : {FractalKind::Mandelbrot, FractalKind::Julia}) {
        // Wider than high, so a band swept with its own height as the
        // picture's, or transposed, cannot pass.
        const RenderRequest req = DefaultRequest(kind, 41, 300, 60);
        const PixelGrid whole = RenderSweep(req, 1);
        for (const Case& c : cases) {
            const PixelGrid band = RenderRows(req, {c.first, c.count}, c.threads);
            EXPECT_EQ(band.width, 41) << c.reason;
            EXPECT_EQ(band.height, c.count) << c.reason;
            EXPECT_EQ(band.cells, RowsOf(whole, c.first, c.count)) << c.reason;
        }
    }
}

TEST(RenderRows, RowsOutsideThePictureAreRefusedAndNoRowsAreEmpty) {
    const RenderRequest req = DefaultRequest(FractalKind::Mandelbrot, 10, 20, 10);
    for (const auto& [first, count] : {std::pair{-1, 2}, {19, 2}, {20, 1}, {0, 21}}) {
        EXPECT_THROW(RenderRows(req, {first, count}, 1), std::invalid_argument)
            << first << " " << count;
    }
    for (const int32_t count : {0, -3}) {
        const PixelGrid band = RenderRows(req, {5, count}, 1);
        EXPECT_TRUE(band.cells.empty());
        EXPECT_EQ(band.height, count);
    }
}

TEST(RenderRows, BandWiderThanTheMemoryLimitFailsBeforeAllocating) {
    // A picture of one row this wide holds more cells than the limit; the
    // band of it is refused the same way, whatever the picture's height.
    const RenderRequest req = DefaultRequest(FractalKind::Mandelbrot, INT32_MAX, 1000, 10);
    try {
        RenderRows(req, {0, 1}, 1);
        FAIL() << "no failure";
    } catch (const Failure& f) {
        EXPECT_EQ(f.kind(), FailureKind::Resources);
    }
}

}  // namespace
}  // namespace fractal
