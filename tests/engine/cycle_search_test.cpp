// SPDX-License-Identifier: GPL-3.0-or-later
// IteratePoint stops at the first repeated iterate; IteratePointPlain runs
// every pass. Their results must never differ.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/escape_time.h"
#include "engine/escape_time_plain.h"
#include "engine/view_window.h"

namespace fractal {
namespace {

// Tests a shortcut through repeating orbits in three ways: against results worked out by hand,
// over runs of neighbouring caps, and over whole pictures. The last two take IteratePointPlain as
// the reference, so their caps stay small enough to run each pass. The hand-worked table needs no
// reference and can go up to this cap, the largest int32_t value. A cap of n allows n + 1 passes
// and -1 allows none, so here the count reaches 2^31.
constexpr int32_t kLargestCap = 2147483647;

// Orbits worked out by hand. Where the bound equals an S on the cycle,
// Escaped tells on which member of the cycle the last pass ended.
TEST(CycleSearch, KnownCyclesGiveTheLastPassesResult) {
    using K = FractalKind;
    // `expected` holds the number of counted passes and then the Escaped flag. `bound` is compared
    // with S, the squared modulus: an S above it ends the passes, while an S equal to it is still
    // counted but sets the flag if it belongs to the last pass.
    struct Case {
        K kind;
        PlanePoint point;
        int32_t bound;
        int32_t cap;
        EscapeResult expected;
        const char* why;
    };
    // The flag depends on the phase of the cycle, so a search that stops early must still find the
    // member on which the last pass would end. For the point -1 the passes alternate between -1 (S
    // = 1) and 0 (S = 0): with bound 1, five passes end on -1 and give true, while 2^31 passes end
    // on 0 and give false.
    const Case cases[] = {
        {K::Mandelbrot, {-1, 0}, 1, 0, {1, true}, "-1 (S = 1) after one pass"},
        {K::Mandelbrot, {-1, 0}, 1, 1, {2, false}, "back at 0 (S = 0)"},
        {K::Mandelbrot, {-1, 0}, 1, 4, {5, true}, "odd pass count ends on -1"},
        {K::Mandelbrot,
         {-1, 0},
         1,
         kLargestCap,
         {2147483648u, false},
         "2^31 passes, an even count: the count needs more than 31 bits"},
        {K::Mandelbrot, {-1, 0}, 1, kLargestCap - 1, {2147483647u, true}, "2^31 - 1 passes"},
        {K::Mandelbrot,
         {-1, -0.0L},
         1,
         4,
         {5, true},
         "the second iterate is (+0, -0), equal to the start (+0, +0) but not bitwise"},
        {K::Mandelbrot, {-1, -0.0L}, 1, kLargestCap, {2147483648u, false}, "the same at 2^31"},
        {K::Mandelbrot, {0, 1}, 2, 0, {1, false}, "i, S = 1"},
        {K::Mandelbrot, {0, 1}, 2, 1, {2, true}, "-1 + i, S = 2, counted and escaped"},
        {K::Mandelbrot, {0, 1}, 2, 2, {3, false}, "-i, S = 1: the cycle is -1 + i, -i"},
        {K::Mandelbrot, {0, 1}, 2, kLargestCap, {2147483648u, true}, "even pass count"},
        {K::Mandelbrot, {-2, 0}, 10, kLargestCap, {2147483648u, false}, "fixed point 2"},
        {K::Julia2, {2, -0.0L}, 4, 0, {1, true}, "-2 with S = 4, the bound"},
        {K::Julia2, {2, -0.0L}, 4, kLargestCap, {2147483648u, true}, "cycle 2, -2"},
        {K::Julia2, {2, -0.0L}, 100, kLargestCap, {2147483648u, false}, "its own bound"},
        {K::Julia, {0, 0}, 4, -1, {0, false}, "no pass, no cycle"},
    };
    for (const Case& c : cases) {
        // The one Julia row has cap -1 and runs no pass, so none of the expected results hangs on
        // this value.
        const PlanePoint constant{0, 1};  // read by Julia only
        EXPECT_EQ(IteratePoint(c.kind, c.point, constant, c.cap, c.bound), c.expected) << c.why;
    }
}

// Each orbit over a run of caps around the pass that finds its cycle (and,
// for the short ones, around the pass where the search begins), so that
// some cap ends the passes exactly there, just before and just after.
TEST(CycleSearch, CapsAroundTheRepeatAgreeWithRunningEveryPass) {
    using K = FractalKind;
    // Both caps of a row are tested, the last one included.
    struct Case {
        K kind;
        PlanePoint point;
        int32_t bound;
        int32_t firstCap;
        int32_t lastCap;
        const char* why;
    };
    // Short orbits start at cap -1 and cover the whole way to the repeat. For the slow ones a
    // narrow window is enough, and it keeps the cost down, as the reference runs thousands of
    // passes again for each cap. Rows whose bound equals an S on the cycle also show an error in
    // the phase; with a larger bound a bounded orbit shows just the count.
    const Case cases[] = {
        {K::Mandelbrot, {-1, 0}, 1, -1, 100, "period 2 from the start"},
        {K::Mandelbrot, {-1, -0.0L}, 1, -1, 100, "period 2 through signed zeros"},
        {K::Mandelbrot, {0, 1}, 2, -1, 100, "period 2 after one pass"},
        {K::Mandelbrot, {-2, 0}, 10, -1, 100, "fixed point after two passes"},
        {K::Mandelbrot, {-0.1L, 0.1L}, 10, -1, 300, "fixed point once rounding settles"},
        {K::Mandelbrot, {-1.7548776662466927L, 0}, 10, -1, 300, "period 3 on the real axis"},
        {K::Mandelbrot, {-0.122561L, 0.744862L}, 10, -1, 300, "period 3 off the axis"},
        {K::Mandelbrot, {0.25L, 0}, 10, -1, 300, "parabolic point: creeps, never repeats"},
        {K::Mandelbrot, {-0.74L, 0}, 10, 4100, 4250, "slow: period 2 found near 4160"},
        {K::Mandelbrot, {-0.7L, 0.2L}, 10, 4100, 4250, "period 32 found near 4190"},
        {K::Julia, {0, 0}, 10, 8250, 8350, "period 40 found near 8300"},
        {K::Julia2, {0.5L, 0.3L}, 100, 16400, 16500, "fixed point 1 found near 16450"},
        {K::Julia2, {0.9L, 0.1L}, 100, 16400, 16500, "fixed once Im has underflowed to 0"},
        {K::Julia2, {2, -0.0L}, 4, -1, 100, "S on the bound all along"},
    };
    const PlanePoint constant{-0.5L, 0.6L};
    for (const Case& c : cases) {
        for (int32_t cap = c.firstCap; cap <= c.lastCap; ++cap) {
            // Stops at the first difference, because one wrong cycle would otherwise fail for cap
            // after cap.
            ASSERT_EQ(IteratePoint(c.kind, c.point, constant, cap, c.bound),
                      IteratePointPlain(c.kind, c.point, constant, cap, c.bound))
                << c.why << ", cap " << cap;
        }
    }
}

// A square picture of `size` by `size` pixels. The caps belong to the picture so that an expensive
// view can be run with fewer of them.
struct Picture {
    FractalKind kind;
    ViewBounds bounds;
    int32_t size;
    std::vector<int32_t> caps;
    const char* why;
};

// Returns void because ASSERT_EQ leaves the function with a plain return. That ends just this
// picture at this cap; the caller goes on with the next one.
void ExpectEveryPixelAgrees(const Picture& picture, int32_t cap) {
    const ViewMapping view = MappingOf(picture.bounds);
    const PlanePoint constant{-0.5L, 0.6L};
    // Taken from the kind rather than from the table, so the pictures use the limit that belongs
    // to their map.
    const int32_t bound = EscapeLimitFor(picture.kind);
    for (int32_t c = 0; c < picture.size; ++c) {
        const Extended x = ColumnToX(view, c, picture.size);
        for (int32_t r = 0; r < picture.size; ++r) {
            const PlanePoint p{x, RowToY(view, r, picture.size)};
            ASSERT_EQ(IteratePoint(picture.kind, p, constant, cap, bound),
                      IteratePointPlain(picture.kind, p, constant, cap, bound))
                << picture.why << ", cap " << cap << ", pixel " << c << ", " << r;
        }
    }
}

TEST(CycleSearch, WholePicturesAgreeWithRunningEveryPass) {
    using K = FractalKind;
    // Begins with no pass and one pass, then spreads out, so that the passes end before, near and
    // long after the repeats of many different orbits.
    const std::vector<int32_t> caps = {-1, 0, 1, 2, 3, 5, 7, 13, 31, 64, 97, 300, 1000};
    const Extended zoomRe = -0.743643887037158704752L;
    const Extended zoomIm = 0.131825904205311970493L;
    // Half the side of the zoomed window. Its 23 pixels are then about 4e-14 apart, so
    // neighbouring points differ late in their digits and may still have very different orbits.
    const Extended half = 0.5e-12L;
    // Four views of 61 by 61 pixels run through all 13 caps; the zoom has 529 pixels and two caps,
    // which reach further into its long orbits.
    const Picture pictures[] = {
        {K::Mandelbrot, DefaultView(K::Mandelbrot), 61, caps, "default Mandelbrot view"},
        {K::Julia, DefaultView(K::Julia), 61, caps, "default Julia view"},
        {K::Julia2, DefaultView(K::Julia2), 61, caps, "default Julia2 view"},
        {K::Mandelbrot, DefaultView(K::Julia), 61, caps, "Mandelbrot over the Julia view"},
        {K::Mandelbrot,
         {zoomRe - half, zoomRe + half, zoomIm - half, zoomIm + half},
         23,
         {1000, 3000},
         "deep zoom at the boundary"},
    };
    for (const Picture& picture : pictures) {
        for (const int32_t cap : picture.caps) {
            ExpectEveryPixelAgrees(picture, cap);
        }
    }
}

}  // namespace
}  // namespace fractal
