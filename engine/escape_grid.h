// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/escape_time.h"
#include "engine/render_sweep.h"

namespace fractal {

// The escape results of one render, in the cells a PixelGrid holds its
// colours in: what colouring the same view again needs.
using EscapeGrid = CellGrid<EscapeResult>;

// Everything of a request that decides its escape results: all of it but
// the colour factors. The view is its four bounds, from which the spans
// follow.
struct EscapeKey {
    FractalKind kind = FractalKind::Mandelbrot;
    ViewBounds bounds{};
    int32_t MaxIterations = 0;
    int32_t EscapeLimit = 0;
    PlanePoint constant;
    int32_t width = 0;
    int32_t height = 0;
};

EscapeKey EscapeKeyOf(const RenderRequest& request);

// The same results follow: equal integers and the very same bits of every
// extended value (so 0 and -0 are different bounds here).
bool SameEscapes(const EscapeKey& a, const EscapeKey& b);

// A grid of width x height results, none escaped yet, for a sweep to fill
// through StoreEscapes; an empty one for a width or height of 0 or below.
// Throws std::bad_alloc when the memory cannot be had.
EscapeGrid EscapeGridFor(int32_t width, int32_t height);

// Stores rows firstRow to firstRow + results.size() - 1 of `column`, as a
// watched sweep passes them (SweepWatcher::onResults). Blocks of different
// cells may be stored from several threads at once.
void StoreEscapes(EscapeGrid& grid, int32_t column, int32_t firstRow,
                  std::span<const EscapeResult> results);

// Every result coloured with `factors`: for a grid a sweep filled, the very
// grid RenderSweep gives for that request with these factors. Throws the
// resources failure when the colours do not fit in memory.
PixelGrid ColourEscapes(const EscapeGrid& grid, ColorFactors factors);

// The memory the grid's results take.
size_t EscapeGridBytes(const EscapeGrid& grid);

}  // namespace fractal
