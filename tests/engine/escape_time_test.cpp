// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/escape_time.h"

#include <gtest/gtest.h>

#include "engine/failure.h"

namespace fractal {
namespace {

// Checks the result for a single point against orbits worked out by hand, then which inputs it
// depends on and where overflow begins. A pass that brings S, the squared modulus, above the bound
// ends the loop without being counted; other passes are counted until the cap is used up. The flag
// is also set when the last S just equals the bound. Arithmetic that leaves the extended range
// must throw a Failure instead of giving a result.
struct Case {
    FractalKind kind;
    PlanePoint point;
    int32_t maxIterations;
    uint32_t count;
    bool escaped;
    const char* why;
};

// Matters to the Julia row alone: Mandelbrot adds the point itself and Julia2 has no constant.
constexpr PlanePoint kStartConstant{-0.5L, 0.6L};

TEST(IteratePoint, WorkedExamples) {
    using K = FractalKind;
    // The 0.5 row in numbers: the orbit runs 0.5, 0.75, 1.0625, 1.629, 3.153, where S is about
    // 9.94 and still within the bound of 10. The sixth pass gives 10.44 and escapes, so the count
    // is 5. An orbit that stays bounded under cap 300 counts 301 passes.
    const Case cases[] = {
        {K::Mandelbrot, {3, 1}, 0, 1, true, "one pass; S = 10 is not above the bound, but >= it"},
        {K::Mandelbrot, {3, 1}, 5, 1, true, "second pass gives S = 170"},
        {K::Mandelbrot, {3, 1}, -1, 0, false, "negative cap runs no pass"},
        {K::Mandelbrot, {3, 1}, -2147483647 - 1, 0, false, "most negative cap"},
        {K::Mandelbrot, {4, 0}, 300, 0, true, "first pass escapes"},
        {K::Mandelbrot, {0.5L, 0}, 300, 5, true, "escapes on the sixth pass"},
        {K::Mandelbrot, {0, 0}, 300, 301, false, "fixed point"},
        {K::Mandelbrot, {-2, 0}, 300, 301, false, "cycle -2 -> 2 -> 2"},
        {K::Julia, {0, 0}, 300, 301, false, "start constant keeps S below 1"},
        {K::Julia2, {1, 0}, 300, 301, false, "fixed point 1"},
        {K::Julia2, {2, 0}, 300, 301, false, "cycle 2, -2"},
        {K::Julia2, {2, 0}, 0, 1, false, "cap 0 still runs one pass"},
        {K::Julia2, {3, 0}, 300, 0, true, "-13 at once"},
        {K::Julia2, {2.5L, 0}, 300, 1, true, "-6.25 counted, then 152.34375"},
    };
    for (const Case& c : cases) {
        const EscapeResult r =
            IteratePoint(c.kind, c.point, kStartConstant, c.maxIterations, EscapeLimitFor(c.kind));
        EXPECT_EQ(r.EscapeCount, c.count) << c.why;
        EXPECT_EQ(r.Escaped, c.escaped) << c.why;
    }
}

// The first pass takes 2.5 to -6.25 with S = 39.0625, which lies between the two bounds: above 10
// it escapes uncounted, below 100 it is counted and the next pass escapes.
TEST(IteratePoint, BoundOfTheKindDecides) {
    EXPECT_EQ(IteratePoint(FractalKind::Julia2, {2.5L, 0}, {}, 300, 10).EscapeCount, 0u);
    EXPECT_EQ(IteratePoint(FractalKind::Julia2, {2.5L, 0}, {}, 300, 100).EscapeCount, 1u);
}

TEST(IteratePoint, JuliaUsesTheConstantAndJulia2IgnoresIt) {
    const PlanePoint p{0.3L, -0.2L};
    // The constants differ wildly so that any use of them in the cubic map would change the
    // result.
    const PlanePoint constants[] = {{0, 0}, {-0.5L, 0.6L}, {1e300L, -1e300L}, {2, 2}};
    const EscapeResult reference = IteratePoint(FractalKind::Julia2, p, {}, 1000, 100);
    for (const PlanePoint& c : constants) {
        EXPECT_EQ(IteratePoint(FractalKind::Julia2, p, c, 1000, 100), reference);
    }
    // With (2, 2) the first pass gives S = 8 and the second S = 104, so the point escapes with
    // count 1; with (0, 0) it stays at zero for all 301 passes.
    EXPECT_NE(IteratePoint(FractalKind::Julia, {0, 0}, {2, 2}, 300, 10),
              IteratePoint(FractalKind::Julia, {0, 0}, {0, 0}, 300, 10));
}

// The cap is the largest int32_t value, so cap + 1 must not be formed in 32 signed bits. The count
// is the same 5 as with cap 300.
TEST(IteratePoint, HugeCapStillEndsForEscapingPoints) {
    const EscapeResult r = IteratePoint(FractalKind::Mandelbrot, {0.5L, 0}, {}, 2147483647, 10);
    EXPECT_EQ(r.EscapeCount, 5u);
}

// An infinite S would compare as above the bound and pass for an ordinary escape, so the test
// insists on a Failure. The largest finite value is about 1.19E4932: 1E1700 squared still fits,
// but its cube, 1E5100, does not.
TEST(IteratePoint, OverflowIsAFailureNeverAColour) {
    struct Overflow {
        FractalKind kind;
        PlanePoint point;
        PlanePoint constant;
        const char* why;
    };
    const Overflow cases[] = {
        {FractalKind::Mandelbrot, {1e3000L, 0}, {}, "S about 1E6000 on the first pass"},
        {FractalKind::Julia, {0, 0}, {0, 1e4000L}, "constant squared on the second pass"},
        {FractalKind::Julia2, {1e2000L, 1e2000L}, {}, "cube of the start point"},
        {FractalKind::Julia2, {0, 1e1700L}, {}, "b6 overflows while X is zero"},
    };
    for (const Overflow& c : cases) {
        try {
            (void)IteratePoint(c.kind, c.point, c.constant, 300, EscapeLimitFor(c.kind));
            ADD_FAILURE() << c.why;
        } catch (const Failure& f) {
            EXPECT_EQ(f.kind(), FailureKind::Overflow) << c.why;
            EXPECT_STREQ(f.what(), "Floating point overflow") << c.why;
        }
    }
}

// The counterpart to the overflow cases: 1E2400 squared is 1E4800, which still fits, so the first
// pass escapes normally with count 0.
TEST(IteratePoint, SquaredModulusJustBelowOverflowIsAnOrdinaryEscape) {
    const EscapeResult r = IteratePoint(FractalKind::Mandelbrot, {1e2400L, 0}, {}, 300, 10);
    EXPECT_EQ(r.EscapeCount, 0u);
    EXPECT_TRUE(r.Escaped);
}

}  // namespace
}  // namespace fractal
