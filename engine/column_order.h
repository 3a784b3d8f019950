// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace fractal {

// The order in which a sweep hands out the columns of a picture, so that a
// coarse whole picture is there early: every 16th column first (0, 16, 32,
// ...), then the columns half way between them (8, 24, ...), then 4, 12,
// 20, ..., then 2, 6, ..., and last every odd column, each pass from left
// to right. The picture is the same whatever the order; only what is
// finished first differs. Ranks and columns run from 0 to width - 1.
constexpr int32_t kCoarsestColumnSpacing = 16;

// The column handed out rank-th, for 0 <= rank < width.
int32_t ColumnAtRank(int32_t rank, int32_t width);

// Its inverse: the rank at which `column` is handed out.
int32_t RankOfColumn(int32_t column, int32_t width);

// With the columns of ranks 0 to ranksDone - 1 computed, the nearest of them
// at or to the left of `column`; -1 when there is none.
int32_t NearestComputedColumn(int32_t column, int32_t ranksDone, int32_t width);

}  // namespace fractal
