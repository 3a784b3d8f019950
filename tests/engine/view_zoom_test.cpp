// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/view_zoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/failure.h"
#include "tests/engine/extended_bits.h"

namespace fractal {
namespace {

using testing::BitsOf;

// Checks zooming a view in or out about a fixed point, bit for bit. Each new bound is the point
// minus its distance to the old bound, with that distance first halved or doubled, so the order of
// rounding is part of the result. SameBits compares the outcomes with a table of exact values, and
// a second table covers steps that leave the range of Extended and must end in a Failure.
bool SameBits(Extended a, Extended b) {
    const testing::ExtendedBits x = BitsOf(a);
    const testing::ExtendedBits y = BitsOf(b);
    // Unlike ==, this tells -0 from +0: zooming in about the corner must give Ymax = -1.5 + 1.5 =
    // +0.
    return x.negative == y.negative && x.biasedExponent == y.biasedExponent &&
           x.significand == y.significand;
}

TEST(ZoomedAbout, EachBoundMovesHalfOrTwiceItsWayFromThePoint) {
    struct Case {
        const char* why;
        ViewBounds bounds;
        PlanePoint point;
        ZoomStep step;
        ViewBounds expected;
    };
    const Extended max = std::numeric_limits<Extended>::max();
    // In the first row Xmin is 2.25 away from 0.25: halved, the way gives 0.25 - 1.125 = -0.875;
    // doubled, as in the second, 0.25 - 4.5 = -4.25.
    const Case cases[] = {
        {"in about a point off the centre",
         {-2, 1, -1.5L, 1.5L},
         {0.25L, -0.5L},
         ZoomStep::In,
         {-0.875L, 0.625L, -1, 0.5L}},
        {"out about the same point",
         {-2, 1, -1.5L, 1.5L},
         {0.25L, -0.5L},
         ZoomStep::Out,
         {-4.25L, 1.75L, -2.5L, 3.5L}},
        {"about a corner, which stays",
         {-2, 1, -1.5L, 1.5L},
         {-2, -1.5L},
         ZoomStep::In,
         {-2, -0.5L, -1.5L, 0}},
        {"a mirrored view stays mirrored", {1, -1, 1, -1}, {0, 0}, ZoomStep::Out, {2, -2, 2, -2}},
        // x - Xmin = 1 + 1.5 ulp rounds to even, 1 + 2 ulp; so Xmin' is
        // 0.5 - 2^-63, where (x + Xmin) / 2 would give 0.5 - 3 * 2^-65.
        {"rounded in the order of the formula",
         {-3 * std::ldexp(Extended{1}, -64), 2, -1, 1},
         {1, 0},
         ZoomStep::In,
         {0.5L - std::ldexp(Extended{1}, -63), 1.5L, -0.5L, 0.5L}},
        {"far out, still in range",
         {-max / 4, max / 4, -1, 1},
         {0, 0},
         ZoomStep::Out,
         {-max / 2, max / 2, -2, 2}},
    };
    for (const Case& c : cases) {
        const ViewBounds z = ZoomedAbout(c.bounds, c.point, c.step);
        EXPECT_TRUE(SameBits(z.Xmin, c.expected.Xmin)) << c.why << ": Xmin " << z.Xmin;
        EXPECT_TRUE(SameBits(z.Xmax, c.expected.Xmax)) << c.why << ": Xmax " << z.Xmax;
        EXPECT_TRUE(SameBits(z.Ymin, c.expected.Ymin)) << c.why << ": Ymin " << z.Ymin;
        EXPECT_TRUE(SameBits(z.Ymax, c.expected.Ymax)) << c.why << ": Ymax " << z.Ymax;
    }
}

TEST(ZoomedAbout, BoundsBeyondTheRangeAreTheOverflowFailure) {
    const Extended max = std::numeric_limits<Extended>::max();
    // In the second row the final Ymin would fit, 0.75 max - 0.875 max, but the way to it, 1.75
    // max, overflows before it is halved. An intermediate overflow counts as a failure too.
    const struct {
        const char* why;
        ViewBounds bounds;
        PlanePoint point;
        ZoomStep step;
    } cases[] = {
        {"doubling the way to a far bound", {-max * 0.75L, 1, -1, 1}, {0, 0}, ZoomStep::Out},
        {"the way itself beyond the range", {-1, 1, -max, 1}, {0, max * 0.75L}, ZoomStep::In},
    };
    for (const auto& c : cases) {
        try {
            ZoomedAbout(c.bounds, c.point, c.step);
            // Unlike FAIL, this does not return from the test, so the remaining cases still run.
            ADD_FAILURE() << c.why << ": no failure";
        } catch (const Failure& f) {
            EXPECT_EQ(f.kind(), FailureKind::Overflow) << c.why;
            EXPECT_STREQ(f.what(), "Floating point overflow") << c.why;
        }
    }
}

}  // namespace
}  // namespace fractal
