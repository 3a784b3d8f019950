// SPDX-License-Identifier: GPL-3.0-or-later
// The preview of a render in progress: finished columns, and copies of the
// nearest finished one to the left in place of the others.
#include "ui/raster/column_preview.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/column_order.h"
#include "ui/raster/grid_image.h"

namespace fractal::ui {
namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 3;

// Every cell of column c, row r has its own colour.
TColor CellOf(int c, int r) {
    return static_cast<TColor>(0x010000 * (c + 1) + r + 1);
}

void AddColumn(ColumnPreview& preview, int c, int firstRow = 0, int rows = kHeight) {
    std::vector<TColor> cells;
    for (int r = firstRow; r < firstRow + rows; ++r) {
        cells.push_back(CellOf(c, r));
    }
    preview.Add(c, firstRow, cells);
}

// The column that column c of `overlay` shows in every row, -1 for a
// transparent one, -2 for anything else.
int ShownColumn(const QImage& overlay, int c) {
    if (overlay.pixel(c, 0) == 0) {
        return -1;
    }
    for (int source = 0; source < kWidth; ++source) {
        bool all = true;
        for (int r = 0; r < kHeight; ++r) {
            all = all && overlay.pixel(c, r) == BitmapColour(CellOf(source, r));
        }
        if (all) {
            return source;
        }
    }
    return -2;
}

TEST(ColumnPreview, ColumnsNotFinishedCopyTheNearestFinishedOneToTheLeft) {
    // The sweep's order, ranks 0 to done - 1 finished, drawn as it goes;
    // the engine's NearestComputedColumn says what each column must show.
    const struct {
        int done;
        const char* why;
    } moments[] = {
        {1, "column 0 alone: the whole picture is its copy"},
        {3, "the whole first pass: 0, 16 and 32"},
        {5, "two of the second pass: 8 and 24, but not 40's"},
        {12, "into the third pass"},
        {kWidth, "every column"},
    };
    ColumnPreview preview(kHeight);
    QImage overlay = TransparentOverlay(kWidth, kHeight);
    int added = 0;
    for (const auto& m : moments) {
        for (; added < m.done; ++added) {
            AddColumn(preview, ColumnAtRank(added, kWidth));
        }
        preview.DrawInto(overlay);
        for (int c = 0; c < kWidth; ++c) {
            EXPECT_EQ(ShownColumn(overlay, c), NearestComputedColumn(c, m.done, kWidth))
                << m.why << ": column " << c;
        }
    }
}

TEST(ColumnPreview, AColumnShowsOnlyOnceAllItsRowsAreIn) {
    ColumnPreview preview(kHeight);
    QImage overlay = TransparentOverlay(kWidth, kHeight);
    AddColumn(preview, 3, 0, 2);  // rows 0 and 1 of 3
    AddColumn(preview, 1);
    preview.DrawInto(overlay);
    EXPECT_EQ(ShownColumn(overlay, 0), -1) << "nothing finished to its left";
    EXPECT_EQ(ShownColumn(overlay, 3), 1) << "not its own first rows";
    EXPECT_EQ(ShownColumn(overlay, kWidth - 1), 1);
    AddColumn(preview, 3, 2, 1);
    preview.DrawInto(overlay);
    EXPECT_EQ(ShownColumn(overlay, 3), 3);
    EXPECT_EQ(ShownColumn(overlay, 2), 1);
    EXPECT_EQ(ShownColumn(overlay, 4), 3) << "now the nearest";
}

TEST(ColumnPreview, FinishedColumnsFoundInAnyOrder) {
    // Threads finish their columns in any order: a column beyond the first
    // ranks counts as soon as it is in.
    ColumnPreview preview(kHeight);
    QImage overlay = TransparentOverlay(kWidth, kHeight);
    AddColumn(preview, 16);
    AddColumn(preview, 5);
    preview.DrawInto(overlay);
    const int expected[] = {-1, -1, -1, -1, -1, 5, 5, 5};
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(ShownColumn(overlay, c), expected[c]) << c;
    }
    EXPECT_EQ(ShownColumn(overlay, 15), 5);
    EXPECT_EQ(ShownColumn(overlay, 16), 16);
    EXPECT_EQ(ShownColumn(overlay, 39), 16);
}

}  // namespace
}  // namespace fractal::ui
