// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/column_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "engine/default_request.h"
#include "engine/escape_time_plain.h"
#include "engine/render_sweep.h"

namespace fractal {
namespace {

// The order written out the slow way: for each spacing from 16 down to 1,
// the columns whose spacing it is, left to right.
std::vector<int32_t> OrderBySpacings(int32_t width) {
    std::vector<int32_t> order;
    // The first pass takes the multiples of 16; column 0 is among them for any positive width, so
    // it has rank 0.
    for (int32_t c = 0; c < width; c += 16) {
        order.push_back(c);
    }
    for (const int32_t spacing : {8, 4, 2, 1}) {
        // Starts at the spacing and steps by twice that, which gives its odd multiples. At width
        // 37 spacing 8 adds 8 and 24, and spacing 4 adds 4, 12, 20, 28 and 36. A column that is no
        // multiple of 16 is an odd multiple of exactly one of these spacings, so it enters the
        // order once.
        for (int32_t c = spacing; c < width; c += 2 * spacing) {
            order.push_back(c);
        }
    }
    return order;
}

// Shared by the rank test and the nearest-column test; the widths gather around 16, where the
// first pass changes from one column to two.
const struct {
    int32_t width;
    const char* why;
} kWidths[] = {
    {1, "one column"},
    {2, "two columns: 0 then 1"},
    {9, "below 16: only 0 in the first pass"},
    {15, "one below the spacing"},
    {16, "exactly the spacing"},
    {17, "one beyond it: 0 and 16 first"},
    {37, "not a multiple of anything used"},
    {64, "a power of two"},
    {801, "the default width plus one"},
};

// Checks ColumnAtRank against the written-out order and RankOfColumn as its inverse, so the two
// functions cannot drift apart without a failure here.
TEST(ColumnOrder, RanksRunEverySixteenthColumnFirstThenHalvesTheSpacing) {
    for (const auto& w : kWidths) {
        const std::vector<int32_t> expected = OrderBySpacings(w.width);
        // Must hold before the loop indexes the vector by rank; a shorter order would be read past
        // its end.
        ASSERT_EQ(expected.size(), static_cast<size_t>(w.width)) << w.why;
        for (int32_t rank = 0; rank < w.width; ++rank) {
            const int32_t column = ColumnAtRank(rank, w.width);
            ASSERT_EQ(column, expected[static_cast<size_t>(rank)]) << w.why << ", rank " << rank;
            ASSERT_EQ(RankOfColumn(column, w.width), rank) << w.why << ", column " << column;
        }
    }
}

// The nearest computed column the slow way: search the prefix.
int32_t NearestBySearch(int32_t column, int32_t ranksDone, int32_t width) {
    // Stays -1 when no rank is done. From the first rank on the answer is at least 0, because
    // column 0 comes first.
    int32_t nearest = -1;
    for (int32_t rank = 0; rank < ranksDone; ++rank) {
        const int32_t c = ColumnAtRank(rank, width);
        if (c <= column) {
            nearest = std::max(nearest, c);
        }
    }
    return nearest;
}

TEST(ColumnOrder, NearestComputedColumnIsTheClosestDoneOneAtOrToTheLeft) {
    for (const auto& w : kWidths) {
        if (w.width > 100) {
            continue;  // the search is quadratic
        }
        // Runs from nothing done to the whole width done, both ends included; at the upper end the
        // answer must be the column itself.
        for (int32_t done = 0; done <= w.width; ++done) {
            for (int32_t column = 0; column < w.width; ++column) {
                ASSERT_EQ(NearestComputedColumn(column, done, w.width),
                          NearestBySearch(column, done, w.width))
                    << w.why << ", column " << column << ", " << done << " done";
            }
        }
    }
    EXPECT_EQ(NearestComputedColumn(5, 0, 40), -1) << "nothing computed yet";
    // At width 40 the first three ranks are columns 0, 16 and 32, so column 39 has to fall back to
    // 32.
    EXPECT_EQ(NearestComputedColumn(39, 3, 40), 32) << "the first pass alone";
}

TEST(ColumnOrder, OneThreadSweepFinishesColumnsInRankOrder) {
    const RenderRequest req = DefaultRequest(FractalKind::Mandelbrot, 37, 5, 50);
    std::vector<int32_t> finished;
    SweepWatcher watcher;
    // Records one entry per call. The comparison below therefore also demands that each column of
    // this five-row picture arrives in a single call; a column split into blocks would appear
    // twice.
    watcher.onCells = [&](int32_t column, int32_t, std::span<const TColor>) {
        finished.push_back(column);
    };
    (void)RenderSweep(req, 1, &watcher);
    EXPECT_EQ(finished, OrderBySpacings(req.width));
}

// Each cell as the one-point loop computes it, column after column from the
// left: the picture the plain order gave.
std::vector<TColor> PlainOrderCells(const RenderRequest& req) {
    // Row after row, with the sides widened before they are multiplied so that the product is not
    // formed in 32 bits.
    std::vector<TColor> cells(static_cast<size_t>(req.width) * static_cast<size_t>(req.height));
    for (int32_t c = 0; c < req.width; ++c) {
        for (int32_t r = 0; r < req.height; ++r) {
            const PlanePoint p{ColumnToX(req.view, c, req.width), RowToY(req.view, r, req.height)};
            const EscapeResult e = IteratePointPlain(req.kind, p, {req.C_real, req.C_imag},
                                                     req.MaxIterations, req.EscapeLimit);
            // The loops run down the columns but the cells lie along the rows: at width 11, row 2
            // and column 3 go to index 2 * 11 + 3 = 25.
            cells[static_cast<size_t>(r) * static_cast<size_t>(req.width) +
                  static_cast<size_t>(c)] = PixelColor(e, req.factors);
        }
    }
    return cells;
}

TEST(ColumnOrder, InterleavedSweepIsThePlainOrdersPictureBitForBit) {
    const struct {
        FractalKind kind;
        int32_t width;
        int32_t height;
        const char* why;
    } cases[] = {
        {FractalKind::Mandelbrot, 1, 30, "one column"},
        {FractalKind::Mandelbrot, 11, 40, "narrower than the spacing"},
        {FractalKind::Julia, 16, 16, "exactly one spacing wide"},
        {FractalKind::Mandelbrot, 53, 31, "not a multiple of 16"},
        {FractalKind::Julia2, 35, 20, "the cubic kernel, two points at a time"},
        {FractalKind::Julia, 130, 7, "wide and short"},
    };
    for (const auto& c : cases) {
        const RenderRequest req = DefaultRequest(c.kind, c.width, c.height, 300);
        // Computed once per case, since the reference depends on neither the thread count nor the
        // sweep order.
        const std::vector<TColor> plain = PlainOrderCells(req);
        // The thread count decides who computes a column, never what it holds, so each count must
        // give identical cells.
        for (const int32_t threads : {1, 2, 5, HardwareThreads()}) {
            EXPECT_EQ(RenderSweep(req, threads).cells, plain) << c.why << ", " << threads;
            // Asks for the full range of rows, from 0 to the height, so that its cells can be
            // compared with the same reference.
            const PixelGrid leftToRight =
                RenderRowsInOrder(req, {0, req.height}, threads, nullptr, SweepOrder::LeftToRight);
            EXPECT_EQ(leftToRight.cells, plain) << c.why << ", left to right, " << threads;
        }
    }
}

}  // namespace
}  // namespace fractal
