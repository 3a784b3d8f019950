// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/escape_grid.h"

#include <cstring>
#include <new>

#include "engine/failure.h"

namespace fractal {

namespace {

// The 80 bits of the value; the padding beyond them is not compared.
constexpr size_t kExtendedBytes = 10;

// Comparing bytes rather than using == also lets a NaN match an identical NaN.
bool SameBits(Extended a, Extended b) {
    return std::memcmp(&a, &b, kExtendedBytes) == 0;
}

bool SameBounds(const ViewBounds& a, const ViewBounds& b) {
    return SameBits(a.Xmin, b.Xmin) && SameBits(a.Xmax, b.Xmax) && SameBits(a.Ymin, b.Ymin) &&
           SameBits(a.Ymax, b.Ymax);
}

// A negative size cast to size_t would become enormous, hence the early 0. Both sides are widened
// before the product: 65536 x 65536 gives 4294967296 cells, which int32_t could not hold.
size_t CellsOf(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    return static_cast<size_t>(width) * static_cast<size_t>(height);
}

}  // namespace

EscapeKey EscapeKeyOf(const RenderRequest& request) {
    EscapeKey key;
    key.kind = request.kind;
    key.bounds = BoundsOf(request.view.window());
    key.MaxIterations = request.MaxIterations;
    key.EscapeLimit = request.EscapeLimit;
    key.constant = {request.C_real, request.C_imag};
    key.width = request.width;
    key.height = request.height;
    return key;
}

// A field added to EscapeKey must be compared here as well, or renders with different results
// would count as the same.
bool SameEscapes(const EscapeKey& a, const EscapeKey& b) {
    return a.kind == b.kind && SameBounds(a.bounds, b.bounds) &&
           a.MaxIterations == b.MaxIterations && a.EscapeLimit == b.EscapeLimit &&
           SameBits(a.constant.Re, b.constant.Re) && SameBits(a.constant.Im, b.constant.Im) &&
           a.width == b.width && a.height == b.height;
}

EscapeGrid EscapeGridFor(int32_t width, int32_t height) {
    EscapeGrid grid;
    // The sizes are kept as passed, even when they are negative and the grid has no cells.
    grid.width = width;
    grid.height = height;
    grid.cells.resize(CellsOf(width, height));
    return grid;
}

void StoreEscapes(EscapeGrid& grid, int32_t column, int32_t firstRow,
                  std::span<const EscapeResult> results) {
    const auto stride = static_cast<size_t>(grid.width);
    // Cells lie row after row, so one step down a column is `width` cells. With width 300, column
    // 5 and firstRow 2, the first result goes to cell 605 and the next to 905. Nothing is
    // range-checked: the column and rows must lie inside the grid.
    size_t cell = static_cast<size_t>(firstRow) * stride + static_cast<size_t>(column);
    for (const EscapeResult& result : results) {
        grid.cells[cell] = result;
        cell += stride;
    }
}

PixelGrid ColourEscapes(const EscapeGrid& grid, ColorFactors factors) {
    PixelGrid pixels;
    pixels.width = grid.width;
    pixels.height = grid.height;
    try {
        pixels.cells.resize(grid.cells.size());
    } catch (const std::bad_alloc&) {
        // Callers get the failure with a text to show, unlike EscapeGridFor, which lets
        // std::bad_alloc through.
        throw OutOfSystemResources();
    }
    for (size_t i = 0; i < grid.cells.size(); ++i) {
        pixels.cells[i] = PixelColor(grid.cells[i], factors);
    }
    return pixels;
}

size_t EscapeGridBytes(const EscapeGrid& grid) {
    return grid.cells.size() * sizeof(EscapeResult);
}

}  // namespace fractal
