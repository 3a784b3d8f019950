// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/column_order.h"

#include <algorithm>
#include <array>

namespace fractal {

namespace {

// The spacings of the passes after the first: pass `spacing` takes the
// columns spacing, 3 spacing, 5 spacing, ..., those whose lowest set bit
// is `spacing`.
constexpr std::array<int32_t, 4> kLaterSpacings = {8, 4, 2, 1};

// Columns of the first pass: 0, 16, 32, ... below width.
int32_t FirstPassCount(int32_t width) {
    return (width + kCoarsestColumnSpacing - 1) / kCoarsestColumnSpacing;
}

// Columns spacing x (2j + 1) below width.
int32_t LaterPassCount(int32_t spacing, int32_t width) {
    return width > spacing ? (width - spacing + 2 * spacing - 1) / (2 * spacing) : 0;
}

// The spacing of the pass that takes `column`.
int32_t SpacingOf(int32_t column) {
    const int32_t lowestBit = column & -column;
    return column == 0 || lowestBit >= kCoarsestColumnSpacing ? kCoarsestColumnSpacing : lowestBit;
}

}  // namespace

int32_t ColumnAtRank(int32_t rank, int32_t width) {
    const int32_t first = FirstPassCount(width);
    if (rank < first) {
        return rank * kCoarsestColumnSpacing;
    }
    rank -= first;
    for (const int32_t spacing : kLaterSpacings) {
        const int32_t count = LaterPassCount(spacing, width);
        if (rank < count) {
            return spacing * (2 * rank + 1);
        }
        rank -= count;
    }
    return width;  // rank beyond the picture: no column
}

int32_t RankOfColumn(int32_t column, int32_t width) {
    const int32_t spacing = SpacingOf(column);
    if (spacing == kCoarsestColumnSpacing) {
        return column / kCoarsestColumnSpacing;
    }
    int32_t before = FirstPassCount(width);
    for (const int32_t coarser : kLaterSpacings) {
        if (coarser == spacing) {
            break;
        }
        before += LaterPassCount(coarser, width);
    }
    return before + (column - spacing) / (2 * spacing);
}

int32_t NearestComputedColumn(int32_t column, int32_t ranksDone, int32_t width) {
    // Every pass is a prefix of ranks and runs left to right, so in each
    // pass the computed columns are its first few: the nearest computed
    // column of a pass at or left of `column` is the smaller of its last
    // computed one and its last one not beyond `column`.
    int32_t nearest = -1;
    int32_t left = ranksDone;
    const int32_t first = std::min(left, FirstPassCount(width));
    if (first > 0) {
        nearest = std::min(column / kCoarsestColumnSpacing, first - 1) * kCoarsestColumnSpacing;
    }
    left -= first;
    for (const int32_t spacing : kLaterSpacings) {
        // A narrow picture's middle passes can be empty.
        const int32_t done = std::min(left, LaterPassCount(spacing, width));
        if (done > 0 && column >= spacing) {
            const int32_t j = std::min((column - spacing) / (2 * spacing), done - 1);
            nearest = std::max(nearest, spacing * (2 * j + 1));
        }
        left -= done;
    }
    return nearest;
}

}  // namespace fractal
