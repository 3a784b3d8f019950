// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/film_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/bound_text.h"
#include "engine/failure.h"
#include "tests/engine/extended_bits.h"

namespace fractal {
namespace {

using testing::BitsOf;

// Every stored bit the same, the sign of zero included.
::testing::AssertionResult SameBits(Extended got, Extended want) {
    const auto a = BitsOf(got);
    const auto b = BitsOf(want);
    if (a.negative == b.negative && a.biasedExponent == b.biasedExponent &&
        a.significand == b.significand) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << ExactBoundText(got) << " is not " << ExactBoundText(want);
}

constexpr int32_t kPictureSide = 1000;

// Where `point` falls across an axis, in pixels of a picture kPictureSide wide.
Extended PixelOf(Extended point, AxisBounds axis) {
    return (point - axis.min) / (axis.max - axis.min) * kPictureSide;
}

AxisBounds XOf(const ViewBounds& v) {
    return {v.Xmin, v.Xmax};
}
AxisBounds YOf(const ViewBounds& v) {
    return {v.Ymin, v.Ymax};
}

// The point that sits at the same place in both end views of one axis.
Extended FixedPoint(AxisBounds a, AxisBounds b) {
    const Extended w0 = a.max - a.min;
    const Extended w1 = b.max - b.min;
    return (b.min * w0 - a.min * w1) / (w0 - w1);
}

void ExpectSameBits(const ViewBounds& got, const ViewBounds& want, const std::string& why) {
    EXPECT_TRUE(SameBits(got.Xmin, want.Xmin)) << why;
    EXPECT_TRUE(SameBits(got.Xmax, want.Xmax)) << why;
    EXPECT_TRUE(SameBits(got.Ymin, want.Ymin)) << why;
    EXPECT_TRUE(SameBits(got.Ymax, want.Ymax)) << why;
}

// Checks one axis of a planned film: widths strictly monotone towards the
// target's, and, when the widths differ, the fixed point on the same pixel.
void CheckAxis(const FilmEnds& film, AxisBounds (*axisOf)(const ViewBounds&),
               const std::string& why) {
    const AxisBounds first = axisOf(film.start);
    const AxisBounds last = axisOf(film.target);
    const Extended w0 = first.max - first.min;
    const Extended w1 = last.max - last.min;
    const Extended fixed = FixedPoint(first, last);
    Extended previous = w0;
    for (int32_t k = 1; k < film.frames; ++k) {
        const AxisBounds axis = axisOf(FilmFrameView(film, k));
        const Extended width = axis.max - axis.min;
        const std::string at = why + ", frame " + std::to_string(k);
        if (w1 < w0) {
            EXPECT_LT(width, previous) << at;
        } else if (w1 > w0) {
            EXPECT_GT(width, previous) << at;
        } else {
            EXPECT_EQ(width, w0) << at;
        }
        if (w1 != w0) {
            EXPECT_NEAR(static_cast<double>(PixelOf(fixed, axis)),
                        static_cast<double>(PixelOf(fixed, first)), 1.0)
                << at;
        }
        previous = width;
    }
}

TEST(FilmPlan, EndsExactWidthsMonotoneFixedPointInPlace) {
    struct Case {
        const char* why;
        FilmEnds film;
    };
    const Case cases[] = {
        {"deep zoom in towards a point inside the start view",
         {{-2.5L, 1.5L, -2, 2}, {-0.7454L, -0.7452L, 0.1130L, 0.1132L}, 60}},
        {"zoom out: the target holds the start view",
         {{-0.75L, -0.74L, 0.1L, 0.11L}, {-2, 2, -1.5L, 1.5L}, 25}},
        {"the target lies outside the start view", {{0, 1, 0, 1}, {3, 3.5L, -2, -1.75L}, 12}},
        {"two frames are the two ends alone", {{-2, 1, -1, 1}, {-1, 0, 0, 0.5L}, 2}},
        {"x pans at a constant width while y zooms", {{0, 1, 0, 1}, {1, 2, 0.25L, 0.5L}, 5}},
        // The bounds still hold 14 bits across the target view, a
        // sixteenth of a pixel of this picture.
        {"a zoom of 2^-52, deep in the extended precision",
         {{-2, 2, -2, 2}, {0.25L, 0.25L + 0x1p-50L, -0.5L, -0.5L + 0x1p-50L}, 40}},
    };
    for (const Case& c : cases) {
        ExpectSameBits(FilmFrameView(c.film, 0), c.film.start, std::string(c.why) + ", first");
        ExpectSameBits(FilmFrameView(c.film, c.film.frames - 1), c.film.target,
                       std::string(c.why) + ", last");
        CheckAxis(c.film, XOf, std::string(c.why) + ", x");
        CheckAxis(c.film, YOf, std::string(c.why) + ", y");
    }
}

TEST(FilmPlan, EqualWidthsSlideInEqualSteps) {
    const FilmEnds film{{0, 1, 0, 1}, {1, 2, 0.25L, 0.5L}, 5};
    const Extended mins[] = {0, 0.25L, 0.5L, 0.75L, 1};
    for (int32_t k = 0; k < film.frames; ++k) {
        const ViewBounds v = FilmFrameView(film, k);
        EXPECT_TRUE(SameBits(v.Xmin, mins[k])) << k;
        EXPECT_TRUE(SameBits(v.Xmax, mins[k] + 1)) << k;
    }
}

TEST(FilmPlan, HalvingEachFrameIsExact) {
    // Widths 1 to 1/16 over five frames: the scale is exactly 2^-k and the
    // fixed point 0, so every bound is a power of two.
    const FilmEnds film{{0, 1, 0, 1}, {0, 0.0625L, 0, 0.0625L}, 5};
    for (int32_t k = 0; k < film.frames; ++k) {
        const ViewBounds v = FilmFrameView(film, k);
        EXPECT_TRUE(SameBits(v.Xmin, Extended{0})) << k;
        EXPECT_TRUE(SameBits(v.Xmax, std::ldexp(Extended{1}, -k))) << k;
    }
}

TEST(FilmPlan, ViewsAFilmCanZoom) {
    struct Case {
        const char* why;
        ViewBounds view;
        bool fits;
    };
    const Extended big = std::numeric_limits<Extended>::max();
    const Case cases[] = {
        {"an ordinary view", {-2, 1, -1, 1}, true},
        {"a mirrored x axis has no positive width", {1, -2, -1, 1}, false},
        {"a mirrored y axis", {-2, 1, 1, -1}, false},
        {"an empty x axis", {0.5L, 0.5L, -1, 1}, false},
        {"a width beyond the range", {-big, big, -1, 1}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsFilmView(c.view), c.fits) << c.why;
    }
}

TEST(FilmPlan, AFixedPointBeyondTheRangeIsTheOverflowFailure) {
    // Widths differing in the last bit put the fixed point near 1e4932 away.
    const Extended big = std::numeric_limits<Extended>::max() / 4;
    const FilmEnds film{{big, big + big, 0, 1}, {-big, big - big / 2, 0, 1}, 3};
    try {
        (void)FilmFrameView(film, 1);
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.kind(), FailureKind::Overflow);
    }
}

}  // namespace
}  // namespace fractal
