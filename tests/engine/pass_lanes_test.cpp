// SPDX-License-Identifier: GPL-3.0-or-later
// IteratePoints runs three points at a time in the x87 pass kernel, and
// Julia2's two at a time in its cubic one; every point's result must be the
// one-point loop's, bit for bit, and so must its overflow.
#include "engine/pass_lanes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <future>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/escape_time_plain.h"
#include "engine/failure.h"
#include "engine/sweep_watcher.h"
#include "engine/view_window.h"

namespace fractal {
namespace {

using K = FractalKind;
constexpr int32_t kLargestCap = 2147483647;
constexpr Extended kInf = std::numeric_limits<Extended>::infinity();

// A result, or the overflow failure instead of one.
struct Outcome {
    bool overflow = false;
    std::vector<EscapeResult> results;
    size_t inLanes = 0;  // of the kernel's: points it ran in its lanes
};

bool operator==(const Outcome& a, const Outcome& b) {
    return a.overflow == b.overflow && (a.overflow || a.results == b.results);
}

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    if (o.overflow) {
        return os << "overflow";
    }
    for (const EscapeResult& r : o.results) {
        os << r.EscapeCount << (r.Escaped ? "e " : " ");
    }
    return os;
}

template <typename Body>
Outcome Catching(Body body) {
    Outcome o;
    try {
        body(o.results);
    } catch (const Failure& f) {
        if (f.kind() != FailureKind::Overflow) {
            throw;
        }
        o.overflow = true;
    }
    return o;
}

struct Batch {
    K kind;
    std::vector<PlanePoint> points;
    PlanePoint constant;
    int32_t cap;
    Extended bound;
};

Outcome Kernel(const Batch& b) {
    size_t inLanes = 0;
    Outcome o = Catching([&](std::vector<EscapeResult>& out) {
        out.resize(b.points.size());
        inLanes = IteratePoints(b.kind, b.points, b.constant, b.cap, b.bound, out);
    });
    o.inLanes = inLanes;
    return o;
}

// The one-point loop point by point (its search for repeats is held to
// running every pass by the cycle search tests); one overflow fails the
// batch, as it fails the kernel's.
Outcome OnePointLoop(const Batch& b) {
    return Catching([&](std::vector<EscapeResult>& out) {
        for (const PlanePoint& p : b.points) {
            out.push_back(IteratePointWithBound(b.kind, p, b.constant, b.cap, b.bound));
        }
    });
}

// The kernel over a picture's points one column at a time, as the sweep
// hands them to it: a Mandelbrot column's points share c's real part.
Outcome KernelByColumns(const Batch& whole, int32_t size) {
    Outcome all;
    const auto rows = static_cast<size_t>(size);
    for (size_t first = 0; first < whole.points.size(); first += rows) {
        Batch column = whole;
        column.points.assign(whole.points.begin() + static_cast<std::ptrdiff_t>(first),
                             whole.points.begin() + static_cast<std::ptrdiff_t>(first + rows));
        const Outcome o = Kernel(column);
        all.overflow = all.overflow || o.overflow;
        all.results.insert(all.results.end(), o.results.begin(), o.results.end());
    }
    return all;
}

// Every point of a picture, column by column.
std::vector<PlanePoint> PicturePoints(const ViewBounds& bounds, int32_t size) {
    const ViewMapping view = MappingOf(bounds);
    std::vector<PlanePoint> points;
    for (int32_t c = 0; c < size; ++c) {
        const Extended x = ColumnToX(view, c, size);
        for (int32_t r = 0; r < size; ++r) {
            points.push_back({x, RowToY(view, r, size)});
        }
    }
    return points;
}

TEST(PassLanes, WholePicturesAgreeWithTheOnePointLoop) {
    const Extended zoomRe = -0.743643887037158704752L;
    const Extended zoomIm = 0.131825904205311970493L;
    const Extended half = 0.5e-12L;
    const struct {
        K kind;
        ViewBounds bounds;
        int32_t size;
        std::vector<int32_t> caps;
        const char* why;
    } pictures[] = {
        {K::Mandelbrot, DefaultView(K::Mandelbrot), 80, {0, 1, 2, 3, 64, 65, 300, 1000}, "default"},
        {K::Julia, DefaultView(K::Julia), 80, {0, 1, 7, 300, 1000}, "default Julia view"},
        {K::Julia2,
         DefaultView(K::Julia2),
         40,
         {0, 1, 2, 63, 64, 65, 300, 1000, 20000},
         "the cubic map, before, at and after the first save, to beyond Im's underflow"},
        {K::Julia2, DefaultView(K::Julia2), 300, {300}, "the whole default Julia2 picture"},
        {K::Mandelbrot, DefaultView(K::Julia), 80, {300, 1000}, "Mandelbrot over the Julia view"},
        {K::Mandelbrot,
         {zoomRe - half, zoomRe + half, zoomIm - half, zoomIm + half},
         24,
         {3000},
         "deep zoom, no orbit repeats"},
    };
    for (const auto& picture : pictures) {
        for (const int32_t cap : picture.caps) {
            const Batch b{picture.kind,
                          PicturePoints(picture.bounds, picture.size),
                          {-0.5L, 0.6L},
                          cap,
                          static_cast<Extended>(EscapeLimitFor(picture.kind))};
            // The whole picture in one batch, whose Mandelbrot points
            // rebuild each lane's constant, and column by column.
            const Outcome kernel = Kernel(b);
            const Outcome loop = OnePointLoop(b);
            ASSERT_EQ(kernel, loop) << picture.why << ", cap " << cap;
            EXPECT_EQ(kernel.inLanes, b.points.size()) << picture.why;
            ASSERT_EQ(KernelByColumns(b, picture.size), loop)
                << picture.why << ", cap " << cap << ", by columns";
        }
    }
}

// Each case alone, and five times over so that it passes through every
// lane and a lane takes it over from another point: for the quadratic
// maps, batches whose points share the constant's part that the kernel
// then rebuilds once a round. And three times among points of another
// column, which never escape nor overflow, so that a Mandelbrot point
// runs with each lane's constant rebuilt in its own pass.
TEST(PassLanes, EdgeCasesAgreeWithTheOnePointLoop) {
    const Extended tiny = std::numeric_limits<Extended>::denorm_min();
    // The double after 10, and with cR = 3 one pass's S = 9 + cI^2 an
    // extended ulp (2^-60) below it and a little above it: both round to
    // it as doubles, so only the exact compare can tell them apart.
    const Extended tenUp = 10 + 0x1p-49L;
    const Extended ulpBelow = 1 + 0x1p-50L - 0x1p-61L;
    const Extended ulpAbove = 1 + 0x1p-50L + 0x1p-61L;
    const struct {
        K kind;
        PlanePoint point;
        PlanePoint constant;
        int32_t cap;
        Extended bound;
        const char* why;
    } cases[] = {
        {K::Mandelbrot, {3, 1}, {}, 0, 10, "S = 10 exactly on the only pass: counted, escaped"},
        {K::Mandelbrot, {3, 1}, {}, 5, 10, "S = 10 then 170"},
        {K::Mandelbrot, {3, 1 + 0x1p-61L}, {}, 0, 10, "S an ulp above 10, the double of 10"},
        {K::Mandelbrot, {3, ulpBelow}, {}, 0, tenUp, "S below the double bound it rounds to"},
        {K::Mandelbrot, {3, ulpAbove}, {}, 0, tenUp, "S above it, rounding to it"},
        {K::Mandelbrot, {0, 1}, {}, 100, 2, "cycle -1 + i, -i with S = 2 on the bound"},
        {K::Mandelbrot, {0, 1}, {}, kLargestCap, 2, "the same cycle to 2^31 passes"},
        {K::Mandelbrot, {-1, -0.0L}, {}, kLargestCap, 1, "cycle through signed zeros"},
        {K::Mandelbrot, {0.5L, 0}, {}, 300, 10, "escapes after 5 passes"},
        {K::Mandelbrot, {4, 0}, {}, 300, 10, "escapes on the first pass"},
        {K::Mandelbrot, {0.25L, 0}, {}, 5000, 10, "creeps towards 1/2, never repeats"},
        {K::Mandelbrot, {-0.74L, 0}, {}, 5000, 10, "slow period 2, many false candidates"},
        {K::Mandelbrot, {1e3000L, 0}, {}, 300, 10, "overflow on the first pass"},
        {K::Mandelbrot, {1e2000L, 0}, {}, 300, 1e4930L, "S beyond the double range"},
        {K::Mandelbrot, {1e-3000L, 0}, {}, 300, 10, "a constant below the double range"},
        {K::Mandelbrot, {0.3L, 1e-4000L}, {}, 300, 10, "a part below the double range"},
        {K::Mandelbrot, {2, 0}, {}, 300, kInf, "bound +inf: S reaches inf, then NaN"},
        {K::Mandelbrot, {-2, 0}, {}, 300, kInf, "bound +inf, fixed point"},
        {K::Mandelbrot, {-2, 0}, {}, kLargestCap, 4, "fixed point with S = 4 on the bound"},
        {K::Mandelbrot, {0.5L, 0}, {}, 300, 0, "bound 0"},
        {K::Mandelbrot, {0, 0}, {}, 300, 0, "bound 0, S = 0 for ever"},
        {K::Mandelbrot, {0, 0}, {}, 300, -0.0L, "bound -0"},
        {K::Mandelbrot, {0.5L, 0}, {}, 300, -1, "negative bound"},
        {K::Mandelbrot, {0.5L, 0}, {}, 300, std::nanl(""), "NaN bound"},
        {K::Mandelbrot, {0.1L, 0}, {}, 300, DBL_TRUE_MIN, "the smallest double as bound"},
        {K::Mandelbrot, {0.5L, 0}, {}, 300, 10.1L, "a bound that is no double"},
        {K::Mandelbrot, {3, 1}, {}, 0, std::nextafter(10.0L, 11.0L), "S an ulp below it"},
        {K::Mandelbrot, {3, 1}, {}, 0, std::nextafter(10.0L, 9.0L), "S an ulp above it"},
        {K::Julia, {1e-2466L, 0}, {0, 0}, 300, 10, "S subnormal, then 0"},
        {K::Julia, {0x1p-8200L, 0x1p-8200L}, {tiny, 0}, 300, tiny, "subnormal everything"},
        {K::Julia, {0, 0}, {-0.5L, 0.6L}, 300, 10, "S never above 1"},
        {K::Julia, {0.3L, 0.4L}, {-0.5L, 0.6L}, -1, 10, "cap -1: no pass"},
        {K::Julia, {0.3L, 0.4L}, {-0.5L, 0.6L}, -1, 0, "cap -1, bound 0: escaped at S = 0"},
        {K::Julia, {0.3L, 0.4L}, {-0.5L, 0.6L}, 0, 10, "cap 0: one pass"},
        {K::Julia, {0.3L, 0.4L}, {1e-3000L, 0.6L}, 300, 10, "constant below the double range"},
        {K::Julia, {0.3L, 0.4L}, {0.3L, 1e4000L}, 300, 10, "constant beyond it"},
        {K::Julia, {1e2466L, 1e2466L}, {0, 0}, 300, kInf, "T5 overflows, S does not"},
        {K::Julia2, {2.5L, 0}, {}, 300, 100, "the cubic map: -6.25, then escapes"},
        {K::Julia2, {2.5L, 0}, {}, 0, 100, "cap 0: one pass"},
        {K::Julia2, {2.5L, 0}, {}, 300, 39.0625L, "S = 6.25^2 exactly on the bound"},
        {K::Julia2, {2.5L, 0}, {}, 300, std::nextafter(39.0625L, 40.0L), "S an ulp below it"},
        {K::Julia2, {2.5L, 0}, {}, 300, std::nextafter(39.0625L, 39.0L), "S an ulp above it"},
        {K::Julia2, {2, 0}, {}, 100, 4, "cycle 2, -2 with S = 4 on the bound"},
        {K::Julia2, {2, -0.0L}, {}, kLargestCap, 4, "the same cycle to 2^31 passes"},
        {K::Julia2, {-2, 0}, {}, 300, 3.9L, "S = 4 just above the bound: escaped"},
        {K::Julia2, {1, 0}, {}, kLargestCap, 100, "fixed point 1"},
        {K::Julia2, {-1, -0.0L}, {}, kLargestCap, 1, "fixed point -1 through signed zeros"},
        {K::Julia2, {-0.0L, -0.0L}, {}, kLargestCap, 100, "0 with S = 0 for ever"},
        {K::Julia2, {0.5L, 0.3L}, {}, 20000, 100, "fixed point 1 once Im has underflowed"},
        {K::Julia2, {0.9L, 0.1L}, {}, 5000, 100, "the cap before Im underflows"},
        {K::Julia2, {0.3L, 0.2L}, {}, -1, 100, "cap -1: no pass"},
        {K::Julia2, {0.3L, 0.2L}, {}, -1, 0, "cap -1, bound 0: escaped at S = 0"},
        {K::Julia2, {1e2000L, 0}, {}, 300, 100, "X*X overflows on the first pass"},
        {K::Julia2, {1e1500L, 0}, {}, 300, 100, "X*X*X overflows, X*X does not"},
        {K::Julia2, {1e833L, 0}, {}, 300, kInf, "Re finite, S overflows"},
        {K::Julia2, {1e1600L, 1e1600L}, {}, 300, kInf, "a3 and a7 infinite: Re NaN"},
        {K::Julia2, {0, 1e1700L}, {}, 300, 100, "b6 overflows while X is zero"},
        {K::Julia2, {std::nanl(""), 0}, {}, 300, 100, "a NaN start"},
        {K::Julia2, {kInf, 0}, {}, 300, kInf, "an infinite start"},
        {K::Julia2, {1e800L, 0}, {}, 300, 1e4930L, "S beyond the double range, below the bound"},
        {K::Julia2, {3, 0}, {}, 300, kInf, "bound +inf: S reaches inf, then NaN"},
        {K::Julia2, {0.5L, 0}, {}, 300, 0, "bound 0"},
        {K::Julia2, {0, 0}, {}, 300, -0.0L, "bound -0"},
        {K::Julia2, {0.5L, 0}, {}, 300, -1, "negative bound"},
        {K::Julia2, {0.5L, 0}, {}, 300, std::nanl(""), "NaN bound"},
        {K::Julia2, {0.1L, 0}, {}, 300, DBL_TRUE_MIN, "the smallest double as bound"},
        {K::Julia2, {0.5L, 0.2L}, {}, 300, 1.1L, "a bound that is no double"},
        {K::Julia2, {0x1p-8200L, 0x1p-8200L}, {}, 300, tiny, "subnormal S"},
        {K::Julia2, {1e-3000L, 0.3L}, {}, 300, 100, "a start below the double range"},
        {K::Julia2, {0.3L, 1e3000L}, {}, 300, 100, "a start beyond it"},
    };
    for (const auto& c : cases) {
        const Batch one{c.kind, {c.point}, c.constant, c.cap, c.bound};
        EXPECT_EQ(Kernel(one), OnePointLoop(one)) << c.why;
        const Batch five{
            c.kind, {c.point, c.point, c.point, c.point, c.point}, c.constant, c.cap, c.bound};
        EXPECT_EQ(Kernel(five), OnePointLoop(five)) << c.why << ", five times";
        const PlanePoint other{c.point.Re == 0 ? Extended{-1} : Extended{0}, 0};
        const Batch mixed{
            c.kind, {c.point, other, c.point, other, c.point}, c.constant, c.cap, c.bound};
        EXPECT_EQ(Kernel(mixed), OnePointLoop(mixed)) << c.why << ", among another column's";
    }
}

// While every lane is busy the kernel runs rounds without idle checks; a
// lane that leaves such a round (its point done, refilled, a doubtful S,
// a save for the search) finishes the round in the checking loop from the
// lane after it. Each lane in turn holds the short point among two long
// ones, with more points behind it, so that it leaves busy rounds again
// and again, before all three run long points in busy rounds.
TEST(PassLanes, LaneLeavingABusyRoundResumesItWithTheNextLane) {
    // Just outside the cusp: creeps past 1/2 and escapes after about 300
    // passes, never repeating.
    const PlanePoint creeping{0.2501L, 0};
    const struct {
        PlanePoint shortPoint;
        Extended bound;
        const char* why;
    } exits[] = {
        {{0.5L, 0}, 10, "a certain escape after 5 passes, then a refill"},
        {{0.3L, 0.55L}, 10, "an escape after more passes"},
        {{-2, 0}, 4, "S = 4 on the bound: the exact path every pass"},
        {{-1, 0}, 10, "a cycle the search finds: saves, a candidate, a repeat"},
    };
    for (const auto& e : exits) {
        for (size_t lane = 0; lane < 3; ++lane) {
            std::vector<PlanePoint> points{creeping, creeping, creeping};
            points[lane] = e.shortPoint;
            points.insert(points.end(), 7, e.shortPoint);
            // Three long ones last: busy rounds to their cap.
            points.insert(points.end(), 3, creeping);
            const Batch b{K::Mandelbrot, points, {}, 3000, e.bound};
            EXPECT_EQ(Kernel(b), OnePointLoop(b)) << e.why << ", lane " << lane;
        }
    }
}

// In the forms that rebuild a shared part of the constant once a round,
// the lanes change form within a round: those whose pass has run hold D
// and T5, the others Re (and Im) with the part added. A lane that leaves
// a round (its point done, refilled, a save, a repeat candidate) must find
// the later lanes as the round left them, and a return from the middle of
// a round (an S on the bound for the driver to decide, a repeat) must
// start the next call at the lane after it. Each lane in turn holds the
// short point among two long ones of the same column (or constant), with
// more short points behind it, then three long ones. The parts are not 0
// where a part added twice or to the wrong register must show, and the
// long points escape after thousands of passes, a count that any change
// to their orbit moves, or run into the cap near the edge of the set.
TEST(PassLanes, LaneLeavingARoundOfASharedPartResumesItWithTheNextLane) {
    // A bound of 0 stands for the short point's first S, as the loop
    // computes it: on the bound exactly.
    const struct {
        K kind;
        PlanePoint constant;
        PlanePoint longPoint;
        PlanePoint shortPoint;
        Extended bound;
        const char* why;
    } exits[] = {
        // c = -0.75 + 0.001i escapes after 3144 passes through the neck.
        {K::Mandelbrot, {}, {-0.75L, 0.001L}, {-0.75L, 1}, 10, "an escape after 4 passes"},
        {K::Mandelbrot, {}, {-0.75L, 0.001L}, {-0.75L, 0.1L}, 10, "an escape after 34 passes"},
        {K::Mandelbrot, {}, {-0.75L, 0.001L}, {-0.75L, 0.5L}, 0, "S = 0.8125 on the bound"},
        // c = -1 + 0.2499i: at the edge of the period-2 disk, no repeat.
        {K::Mandelbrot, {}, {-1, 0.2499L}, {-1, 0}, 10, "the cycle 0, -1: a repeat returns"},
        {K::Mandelbrot, {}, {0, 0.63L}, {0, 1}, 2, "S = 2 on the bound every other pass"},
        // z0 = 0 escapes after 3144 passes, as its Mandelbrot point does.
        {K::Julia, {-0.75L, 0.001L}, {0, 0}, {2, 0}, 10, "Julia: an escape on the first pass"},
        {K::Julia, {-0.75L, 0.001L}, {0, 0}, {1.5L, 0}, 10, "Julia: an escape after 9 passes"},
        {K::Julia, {-0.75L, 0.001L}, {0, 0}, {1.35L, 0}, 0, "Julia: S on the bound, 3094 more"},
        // The exact cycle 0.5i, -1 - 0.5i; beside it, escapes after 110.
        {K::Julia, {-0.75L, -0.5L}, {1e-18L, 0.5L}, {0, 0.5L}, 10, "Julia: a 2-cycle repeats"},
    };
    for (const auto& e : exits) {
        const PlanePoint start = e.kind == K::Mandelbrot ? PlanePoint{} : e.shortPoint;
        const PlanePoint c = e.kind == K::Mandelbrot ? e.shortPoint : e.constant;
        const Extended bound =
            e.bound == 0 ? SquaredModulusAfterPasses(e.kind, start, c, 1) : e.bound;
        for (size_t lane = 0; lane < 3; ++lane) {
            std::vector<PlanePoint> points(3, e.longPoint);
            points[lane] = e.shortPoint;
            points.insert(points.end(), 7, e.shortPoint);
            points.insert(points.end(), 3, e.longPoint);
            const Batch b{e.kind, points, e.constant, 5000, bound};
            EXPECT_EQ(Kernel(b), OnePointLoop(b)) << e.why << ", lane " << lane;
        }
    }
}

// The form a batch takes. Results are the one-point loop's in every form
// (tests above); a batch given a shared form that its points do not share
// would not be.
TEST(PassLanes, BatchesSharingAPartOfTheConstantRebuildItOnceARound) {
    using F = LaneForm;
    const struct {
        K kind;
        std::vector<PlanePoint> points;
        LaneForm form;
        const char* why;
    } cases[] = {
        {K::Mandelbrot, {{-0.75L, 0.1L}, {-0.75L, 0.2L}, {-0.75L, 0}}, F::SharedRe, "a column"},
        {K::Mandelbrot, {{0.3L, 0}}, F::SharedRe, "one point"},
        {K::Mandelbrot, {}, F::SharedRe, "no point"},
        {K::Mandelbrot, {{-0.75L, 0.1L}, {-0.75L, 0.2L}, {0.3L, 0}}, F::EachLane, "two columns"},
        {K::Mandelbrot,
         {{-0.75L, 0}, {std::nextafter(-0.75L, 0.0L), 0}},
         F::EachLane,
         "columns an ulp apart"},
        {K::Mandelbrot, {{0, 1}, {-0.0L, 1}}, F::EachLane, "+0 and -0: not the same bits"},
        {K::Julia, {{0.3L, 0}, {-1, 2}}, F::SharedConstant, "Julia: one constant"},
        {K::Julia2, {{0.3L, 0}, {0.3L, 1}}, F::Cubic, "the cubic map"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LaneFormFor(c.kind, c.points), c.form) << c.why;
    }
    // Two columns whose orbits part at once: one run of both, in lanes side
    // by side, with a refill from each column.
    const Batch mixed{K::Mandelbrot,
                      {{0.3L, 0.1L}, {-1, 0.1L}, {0.3L, 0.2L}, {-1, 0.2L}, {0.3L, 0}},
                      {},
                      300,
                      10};
    EXPECT_EQ(Kernel(mixed), OnePointLoop(mixed));
}

// What goes through the lanes and what the kernel leaves to the one-point
// loop; either way the results are the loop's (tests above).
TEST(PassLanes, TheKernelRunsEveryPointItCanTake) {
    const struct {
        K kind;
        PlanePoint point;
        int32_t cap;
        Extended bound;
        size_t inLanes;
        const char* why;
    } cases[] = {
        {K::Mandelbrot, {3, 1}, 300, 10, 1, "integer constant"},
        {K::Mandelbrot, {-0.75L, 0.1L}, 300, 10, 1, "constant of 64 significant bits"},
        {K::Mandelbrot, {-0.0L, 0}, 300, 10, 1, "negative zero"},
        {K::Mandelbrot, {0x1p-1000L + 0x1p-1063L, 0}, 300, 10, 1, "lo a subnormal double"},
        {K::Mandelbrot, {0x1p-1020L + 0x1p-1083L, 0}, 300, 10, 0, "lo below the doubles"},
        {K::Mandelbrot, {1e-3000L, 0}, 300, 10, 0, "below the double range"},
        {K::Mandelbrot, {1e400L, 0}, 300, 10, 0, "beyond it"},
        {K::Mandelbrot, {-1, 0}, 300, 1e4930L, 1, "a bound beyond the doubles"},
        {K::Mandelbrot, {0.3L, 0}, 300, 0, 0, "bound 0: no double below it"},
        {K::Mandelbrot, {0.3L, 0}, 300, -1, 0, "negative bound"},
        {K::Mandelbrot, {0.3L, 0}, -1, 10, 0, "no pass"},
        {K::Julia, {1e-3000L, 0}, 300, 10, 1, "Julia: the start may be anything"},
        {K::Julia2, {0.3L, 0}, 300, 100, 1, "the cubic map"},
        {K::Julia2, {1e-3000L, 0}, 300, 100, 1, "the cubic map has no constant to split"},
        {K::Julia2, {1e400L, 0}, 300, 100, 1, "nor does a start beyond the doubles"},
        {K::Julia2, {0.3L, 0}, -1, 100, 0, "the cubic map, no pass"},
        {K::Julia2, {0.3L, 0}, 300, 0, 0, "the cubic map, bound 0"},
    };
    for (const auto& c : cases) {
        const Batch b{c.kind, {c.point}, {-0.5L, 0.6L}, c.cap, c.bound};
        const Outcome kernel = Kernel(b);
        EXPECT_EQ(kernel.inLanes, c.inLanes) << c.why;
        EXPECT_EQ(kernel, OnePointLoop(b)) << c.why;
    }
}

// Batches of every length up to beyond the lane count, of points whose
// costs differ widely, so lanes finish in every order and idle at the end.
TEST(PassLanes, BatchesOfAnyLength) {
    const struct {
        K kind;
        std::vector<PlanePoint> mix;
        int32_t bound;
    } kinds[] = {
        {K::Mandelbrot,
         {{0, 0},
          {4, 0},
          {-0.74L, 0},
          {0.5L, 0},
          {0, 1},
          {0.25L, 0},
          {-2, 0},
          {3, 1},
          {-0.1L, 0.1L},
          {0.3L, 0.5L}},
         10},
        {K::Julia2,
         {{0, 0},
          {3, 0},
          {0.5L, 0.3L},
          {2.5L, 0},
          {1, 0},
          {0.9L, 0.1L},
          {2, 0},
          {1.2L, 0.3L},
          {-0.0L, 1.1L},
          {0.7L, -0.7L}},
         100},
    };
    for (const auto& k : kinds) {
        for (size_t n = 0; n <= k.mix.size(); ++n) {
            const Batch b{k.kind,
                          std::vector<PlanePoint>(k.mix.begin(),
                                                  k.mix.begin() + static_cast<std::ptrdiff_t>(n)),
                          {},
                          2000,
                          static_cast<Extended>(k.bound)};
            ASSERT_EQ(Kernel(b), OnePointLoop(b)) << KindName(k.kind) << ", " << n << " points";
        }
    }
}

// Random views with random sizes, caps and bounds, against the one-point
// loop for every point: each row's kinds in turn, centres within `reach`
// of 0 (heights `squeeze` times smaller), and a random constant for the
// maps that take one.
struct RandomViews {
    const char* what;
    uint64_t seed;
    std::vector<K> kinds;
    double reach;
    double squeeze;
    bool constant;
};

TEST(PassLanes, RandomViewsAgreeWithTheOnePointLoop) {
    const RandomViews rows[] = {
        {"quadratic maps", 20261222, {K::Mandelbrot, K::Julia}, 2.0, 1.5, true},
        {"the cubic map, whose pictures lie in a smaller square",
         20261223,
         {K::Julia2},
         1.5,
         1.0,
         false},
    };
    const Extended bounds[] = {10, 100, 4, 2, 1e6L, 1e300L, 1e4000L, 3.3L, kInf};
    for (const RandomViews& row : rows) {
        std::mt19937_64 random(row.seed);
        std::uniform_real_distribution<double> centre(-row.reach, row.reach);
        std::uniform_real_distribution<double> constant(-1.0, 1.0);
        std::uniform_int_distribution<int> zoomExponent(0, 50);
        std::uniform_int_distribution<int32_t> cap(-2, 700);
        std::uniform_int_distribution<int> size(1, 17);
        std::uniform_int_distribution<size_t> bound(0, std::size(bounds) - 1);
        for (int view = 0; view < 200; ++view) {
            const Extended x = centre(random);
            const Extended y = centre(random) / row.squeeze;
            const Extended half = std::ldexp(Extended{1}, -zoomExponent(random));
            const K kind = row.kinds[static_cast<size_t>(view) % row.kinds.size()];
            const PlanePoint c =
                row.constant ? PlanePoint{constant(random), constant(random)} : PlanePoint{};
            const Batch b{kind,
                          PicturePoints({x - half, x + half, y - half, y + half}, size(random)), c,
                          cap(random), bounds[bound(random)]};
            ASSERT_EQ(Kernel(b), OnePointLoop(b)) << row.what << ", view " << view;
        }
    }
}

// The x87 state a call leaves: the control word as it was, every register
// empty.
struct X87State {
    uint16_t control = 0;
    uint16_t tags = 0;
};

X87State ReadX87() {
    // fnstenv's 28 bytes: control word at 0, status at 4, tag word at 8.
    uint16_t env[14] = {};
    __asm__ volatile("fnstenv %0\n\tfldenv %0" : "+m"(env) : : "memory");
    return {env[0], env[4]};
}

void SetControlWord(uint16_t word) {
    __asm__ volatile("fldcw %0" : : "m"(word) : "memory");
}

TEST(PassLanes, ControlWordRestoredAndStackEmptyOnEveryPath) {
    // Round towards zero, 53-bit precision, masked exceptions: a word under
    // which the kernel's arithmetic would differ if it ran under it.
    constexpr uint16_t kOdd = 0x0E7F;
    const uint16_t usual = ReadX87().control;
    const struct {
        Batch batch;
        const char* why;
    } cases[] = {
        {{K::Mandelbrot, PicturePoints(DefaultView(K::Mandelbrot), 12), {}, 300, 10}, "results"},
        {{K::Julia, PicturePoints(DefaultView(K::Julia), 12), {-0.5L, 0.6L}, 300, 10.1L},
         "results, a bound that is no double"},
        {{K::Mandelbrot, {{0.1L, 0}, {1e3000L, 0}, {0, 0}}, {}, 300, 10}, "overflow"},
        {{K::Mandelbrot, {{0, 1}, {0, 0.5L}, {0, 0}, {0, 1}}, {}, 300, 2},
         "a column: returns from the middle of a round"},
        {{K::Mandelbrot, {{1e-3000L, 0}}, {}, 300, 10}, "a constant the kernel cannot take"},
        {{K::Julia2, PicturePoints(DefaultView(K::Julia2), 12), {}, 300, 100}, "the cubic map"},
        {{K::Julia2, {{0.3L, 0.2L}, {1e2000L, 0}, {0, 0}}, {}, 300, 100}, "cubic overflow"},
        {{K::Julia2, {{1, 0}, {2, 0}, {0.3L, 0.2L}}, {}, kLargestCap, 100}, "cubic repeats"},
        {{K::Julia2, {{0.5L, 0.2L}}, {}, 300, 1.1L}, "cubic, a bound that is no double"},
    };
    for (const auto& c : cases) {
        const Outcome expected = OnePointLoop(c.batch);
        SetControlWord(kOdd);
        const Outcome got = Kernel(c.batch);
        const X87State after = ReadX87();
        SetControlWord(usual);
        EXPECT_EQ(after.control, kOdd) << c.why;
        EXPECT_EQ(after.tags, 0xFFFF) << c.why << ": registers left on the stack";
        EXPECT_EQ(got, expected) << c.why;
    }
}

// Mandelbrot at the cusp c = 1/4 neither repeats nor escapes within 2^31
// passes (sweep_stop_test.cpp checks why): three such points keep every
// lane busy for tens of seconds unless the stop request ends them.
TEST(PassLanes, StopEndsLanesInTheMiddleOfTwoToTheThirtyOnePasses) {
    const std::vector<PlanePoint> cusps(4, PlanePoint{0.25L, 0});
    std::vector<EscapeResult> results(cusps.size());
    std::atomic<bool> stop{false};
    auto run = std::async(std::launch::async, [&] {
        IteratePoints(K::Mandelbrot, cusps, {}, kLargestCap, 10, results, &stop);
        return ReadX87();
    });
    ASSERT_EQ(run.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    const auto asked = std::chrono::steady_clock::now();
    stop = true;
    EXPECT_THROW(run.get(), SweepCancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
}

// In the cubic map's interior a point runs some 16000 passes before its
// imaginary part underflows and the fixed point 1 repeats: tens of
// thousands of them keep both lanes busy for seconds unless the stop
// request ends them.
TEST(PassLanes, StopEndsCubicLanesInTheMiddleOfALongBatch) {
    const std::vector<PlanePoint> points(40000, PlanePoint{0.5L, 0.3L});
    std::vector<EscapeResult> results(points.size());
    std::atomic<bool> stop{false};
    const uint16_t usual = ReadX87().control;
    auto run = std::async(std::launch::async, [&] {
        SetControlWord(0x0E7F);
        try {
            IteratePoints(K::Julia2, points, {}, kLargestCap, 100, results, &stop);
        } catch (const SweepCancelled&) {
            const X87State after = ReadX87();
            SetControlWord(usual);
            return after;
        }
        return X87State{};
    });
    ASSERT_EQ(run.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    const auto asked = std::chrono::steady_clock::now();
    stop = true;
    const X87State after = run.get();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
    EXPECT_EQ(after.control, 0x0E7F) << "cancelled, or finished without being stopped";
    EXPECT_EQ(after.tags, 0xFFFF);
}

TEST(PassLanes, StopAskedBeforeTheCall) {
    const std::atomic<bool> stop{true};
    const std::atomic<bool> notSet{false};
    const uint16_t usual = ReadX87().control;
    // Orbits that run long, so that the one-point loop looks at the flag too.
    const struct {
        K kind;
        PlanePoint start;
        PlanePoint constant;
        const char* why;
    } cases[] = {
        {K::Julia, {0, 0}, {0.25L, 0}, "in the lanes: the cusp"},
        {K::Julia, {0, 0}, {0.25L, 1e-3000L}, "by the cusp, a constant the lanes cannot take"},
        {K::Julia2, {0.5L, 0.3L}, {}, "in the cubic lanes: 16000 passes to the fixed point"},
    };
    for (const auto& c : cases) {
        const std::vector<PlanePoint> points(5, c.start);
        std::vector<EscapeResult> results(points.size());
        SetControlWord(0x0E7F);
        EXPECT_THROW(IteratePoints(c.kind, points, c.constant, kLargestCap, 100, results, &stop),
                     SweepCancelled)
            << c.why;
        const X87State after = ReadX87();
        SetControlWord(usual);
        EXPECT_EQ(after.control, 0x0E7F) << c.why;
        EXPECT_EQ(after.tags, 0xFFFF) << c.why;
        // Unset, the flag changes nothing.
        const Batch b{c.kind, points, c.constant, 10000, 100};
        std::vector<EscapeResult> watched(points.size());
        IteratePoints(c.kind, points, c.constant, 10000, 100, watched, &notSet);
        EXPECT_EQ(watched, OnePointLoop(b).results) << c.why;
    }
}

TEST(PassLanes, TooFewResultsIsAnError) {
    const std::vector<PlanePoint> points(3);
    std::vector<EscapeResult> results(2);
    EXPECT_THROW(IteratePoints(K::Mandelbrot, points, {}, 10, 10, results), std::invalid_argument);
}

}  // namespace
}  // namespace fractal
