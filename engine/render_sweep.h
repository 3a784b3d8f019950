// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/escape_time.h"
#include "engine/pixel_color.h"
#include "engine/sweep_watcher.h"
#include "engine/view_window.h"

namespace fractal {

// The whole input of one render.
struct RenderRequest {
    FractalKind kind = FractalKind::Mandelbrot;
    ViewMapping view;
    int32_t MaxIterations = 0;
    int32_t EscapeLimit = EscapeLimitFor(FractalKind::Mandelbrot);
    ColorFactors factors;
    Extended C_real = 0;
    Extended C_imag = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// One value per cell of a picture, stored row by row from the top (the
// order bitmaps use); a width or height of 0 or below holds no cells.
template <typename Cell>
struct CellGrid {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<Cell> cells;

    Cell At(int32_t column, int32_t row) const {
        return cells[static_cast<size_t>(row) * static_cast<size_t>(width) +
                     static_cast<size_t>(column)];
    }
};

// The colours of a render.
using PixelGrid = CellGrid<TColor>;

// Largest picture the program will hold: one GiB of 32-bit cells. Beyond it
// the grid, the bitmap and the shown copy would not fit beside each other.
constexpr int64_t kMaxPictureCells = int64_t{1} << 28;

// True when a width x height picture has cells and fits the limit above.
bool PictureFits(int32_t width, int32_t height);

// Threads this process can run at once: the processors it may run on
// (fewer than the machine's under taskset or a cluster's allocation); at
// least 1.
int32_t HardwareThreads();

// Maps, iterates and colours every pixel, each column mapped once, on all
// HardwareThreads(), handing the columns out in the interleaved order of
// engine/column_order.h. Throws the overflow failure (and returns no grid) when
// any pixel overflows, and the resources failure when the picture is beyond
// kMaxPictureCells; the grid is allocated once, after that check.
PixelGrid RenderSweep(const RenderRequest& request);

// The same on `threads` threads: the calling one and threads - 1 others
// (never more than there are columns). 1 or less runs on the calling thread
// alone. Every cell is computed on its own, so the grid is the same bit for
// bit whatever the count; a failure stops all threads before their next
// point and is raised on the calling thread.
PixelGrid RenderSweep(const RenderRequest& request, int32_t threads);

// The same, watched: the sweep counts finished columns in *watcher, passes
// it each finished block of cells, and ends early once its stopRequested is
// set, throwing SweepCancelled (and returning no grid) when nothing failed.
// A failure still wins: its message is raised whether or not a stop was
// asked for. A null watcher renders unwatched. A stop asked for before the
// call, even for an empty picture, also ends it as cancelled.
PixelGrid RenderSweep(const RenderRequest& request, int32_t threads, SweepWatcher* watcher);

// Rows first to first + count - 1 of the whole picture the request
// describes, counted from the top.
struct RowRange {
    int32_t first = 0;
    int32_t count = 0;
};

// The band `rows` of RenderSweep(request, threads): each pixel is mapped
// with the whole picture's width and height, so the grid (width x
// rows.count, its row 0 being row rows.first) is bit for bit those rows of
// the whole grid. A count of 0 or below, or a width of 0 or below, gives an
// empty grid. Throws std::invalid_argument for rows outside 0 to height - 1,
// the resources failure when width x count is beyond kMaxPictureCells, and
// the sweep's failures. A watcher works as for RenderSweep; the rows it is
// given are rows of the whole picture.
PixelGrid RenderRows(const RenderRequest& request, RowRange rows, int32_t threads,
                     SweepWatcher* watcher = nullptr);

// The order columns are handed out in. Every sweep above is Interleaved;
// LeftToRight (0, 1, 2, ...) is there to measure what the order costs.
enum class SweepOrder { Interleaved, LeftToRight };

// RenderRows with the columns handed out in `order`; the grid is the same.
PixelGrid RenderRowsInOrder(const RenderRequest& request, RowRange rows, int32_t threads,
                            SweepWatcher* watcher, SweepOrder order);

}  // namespace fractal
