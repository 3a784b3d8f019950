// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/view_window.h"

#include <gtest/gtest.h>

#include <limits>
#include <type_traits>
#include <utility>

#include "engine/bound_text.h"
#include "engine/failure.h"
#include "engine/render_sweep.h"
#include "tests/engine/extended_bits.h"

namespace fractal {
namespace {

using testing::BitsOf;

// Checks how view bounds become spans and how those spans place pixels in the plane. Bounds are
// put into a ViewWindow with WithBounds, and DeriveSpans turns that window into the ViewMapping
// that ColumnToX and RowToY accept; window() leads back to the plain values. The order matters,
// because WithBounds leaves the old spans in place until DeriveSpans runs. Expected values are
// compared exactly, down to the stored bits where rounding shows.
ViewMapping Derived(Extended xmin, Extended xmax, Extended ymin, Extended ymax) {
    return DeriveSpans(WithBounds(ViewWindow{}, {xmin, xmax, ymin, ymax}));
}

// Pixels are mapped only through what DeriveSpans returns: a ViewWindow,
// whose spans may be stale, neither maps nor becomes a mapping, nor goes
// into a request.
template <typename View>
constexpr bool kMapsPixels = requires(const View& v) {
    ColumnToX(v, 0, 1);
    RowToY(v, 0, 1);
};
static_assert(kMapsPixels<ViewMapping>);
// The calls depend on the template parameter, so a type they reject makes the constant false
// instead of stopping the build.
static_assert(!kMapsPixels<ViewWindow>);
static_assert(!std::is_constructible_v<ViewMapping, ViewWindow>);
// The doubled parentheses make decltype yield an lvalue reference, so this asks about assigning to
// the member of a real request, not to a temporary.
static_assert(!std::is_assignable_v<decltype((std::declval<RenderRequest&>().view)), ViewWindow>);

TEST(DeriveSpans, SpansFollowTheBoundsWhateverTheirOrder) {
    struct Case {
        const char* why;
        Extended lower, upper, span;
    };
    const Case cases[] = {
        {"zero lower bound is an ordinary value", 0, 1, 1},
        {"reversed bounds give a negative span", 1, -1, -2},
        {"equal bounds give a zero span", 0.25L, 0.25L, 0},
    };
    for (const Case& c : cases) {
        const ViewWindow v = Derived(c.lower, c.upper, c.lower, c.upper).window();
        EXPECT_EQ(v.SpanX, c.span) << c.why;
        EXPECT_EQ(v.SpanY, c.span) << c.why;
    }
}

TEST(DeriveSpans, OverflowingSpanIsTheOverflowFailure) {
    // The span is upper minus lower: max - (-max) is twice the largest finite value.
    const Extended big = std::numeric_limits<Extended>::max();
    try {
        (void)Derived(-big, big, 0, 1);
        FAIL() << "no failure";
    } catch (const Failure& f) {
        EXPECT_EQ(f.kind(), FailureKind::Overflow);
        EXPECT_STREQ(f.what(), "Floating point overflow");
    }
    // The vertical span must be checked as well, and towards negative infinity: -max - max.
    EXPECT_THROW((void)Derived(0, 1, big, -big), Failure);
}

TEST(PixelMapping, ReversedAndZeroSpansMirrorOrCollapse) {
    // Both spans are -2, so column 1 of 4 lies at 1 - 2 * 1/4 = 0.5 and row 3 at 1 - 2 * 3/4 =
    // -0.5.
    const ViewMapping reversed = Derived(1, -1, 1, -1);
    EXPECT_EQ(ColumnToX(reversed, 0, 4), 1);
    EXPECT_EQ(ColumnToX(reversed, 1, 4), 0.5L);
    EXPECT_EQ(RowToY(reversed, 3, 4), -0.5L);
    const ViewMapping flat = Derived(0.3L, 0.3L, -7, -7);
    for (int i : {0, 1, 150, 299, -5, 1000}) {
        EXPECT_EQ(ColumnToX(flat, i, 300), 0.3L) << i;
        EXPECT_EQ(RowToY(flat, i, 300), -7) << i;
    }
}

TEST(PixelMapping, MandelbrotDefaultAt300) {
    const ViewMapping v = MappingOf(DefaultView(FractalKind::Mandelbrot));
    EXPECT_EQ(FormatBound(ColumnToX(v, 1, 300), ","), "-2,29");
    EXPECT_EQ(FormatBound(ColumnToX(v, 150, 300), ","), "-0,8");
    EXPECT_EQ(RowToY(v, 150, 300), 0);
    // The exact difference of the stored bounds needs more than 64 bits and rounds up to 3. Adding
    // 3 to the stored -2.3 then lands one unit above the stored 0.7, so the right edge need not
    // equal Xmax bit for bit.
    const Extended right = ColumnToX(v, 300, 300);
    EXPECT_EQ(BitsOf(right).significand, 0xB333333333333334u) << "one ulp above the stored 0.7";
    EXPECT_EQ(BitsOf(right).biasedExponent, 16382u);
    EXPECT_EQ(FormatBound(right, ","), "0,7");
}

TEST(PixelMapping, IndicesOutsideThePictureFollowTheSameLine) {
    const ViewMapping v = Derived(0, 3, 0, 3);
    // Indices are not clamped: 3 * -100 / 300 = -1, and row 600 gives 6.
    EXPECT_EQ(ColumnToX(v, -100, 300), -1);
    EXPECT_EQ(RowToY(v, 600, 300), 6);
}

TEST(PixelMapping, OverflowAndZeroExtentFail) {
    const Extended big = std::numeric_limits<Extended>::max();
    const ViewMapping v = Derived(0, big, 0, 1);
    // Twice a span of max overflows although the bounds themselves are finite.
    EXPECT_THROW(ColumnToX(v, 2, 1), Failure);
    try {
        (void)ColumnToX(v, 0, 0);
        FAIL() << "no failure";
    } catch (const Failure& f) {
        EXPECT_EQ(f.kind(), FailureKind::DivisionByZero);
    }
}

TEST(DefaultView, RowsAndStoredBits) {
    const ViewBounds m = DefaultView(FractalKind::Mandelbrot);
    const auto xmin = BitsOf(m.Xmin);
    EXPECT_TRUE(xmin.negative);
    // Biased by 16383, so 16384 means a magnitude in [2, 4) and 16382 one in [0.5, 1).
    EXPECT_EQ(xmin.biasedExponent, 16384u);
    EXPECT_EQ(xmin.significand, 0x9333333333333333u);
    const auto xmax = BitsOf(m.Xmax);
    EXPECT_EQ(xmax.biasedExponent, 16382u);
    EXPECT_EQ(xmax.significand, 0xB333333333333333u);
    EXPECT_EQ(m.Ymin, -1.5L);
    EXPECT_EQ(m.Ymax, 1.5L);
    const ViewBounds j = DefaultView(FractalKind::Julia);
    EXPECT_EQ(j.Xmin, -1.5L);
    EXPECT_EQ(j.Xmax, 1.5L);
    const ViewBounds j2 = DefaultView(FractalKind::Julia2);
    EXPECT_EQ(j2.Xmin, -2);
    EXPECT_EQ(j2.Ymax, 2);
}

TEST(DefaultView, LoadingLeavesTheSpans) {
    ViewWindow v = Derived(0, 1, 0, 2).window();
    // Only the bounds are replaced; spans 1 and 2 still belong to the earlier bounds.
    v = WithBounds(v, DefaultView(FractalKind::Julia2));
    EXPECT_EQ(v.SpanX, 1);
    EXPECT_EQ(v.SpanY, 2);
    EXPECT_EQ(v.Xmin, -2);
}

}  // namespace
}  // namespace fractal
