// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render_sweep.h"

namespace fractal::bench {

// A picture to measure on, named for the benchmark's name.
struct BenchView {
    std::string name;
    FractalKind kind;
    ViewBounds bounds;
    int32_t size;  // width and height
    int32_t MaxIterations;
};

// The default views of the three kinds at the start size (300 x 300, 300
// iterations) and the largest (800 x 800, 1000), the Mandelbrot set over
// the Julia view, and a deep zoom where no orbit repeats.
const std::vector<BenchView>& BenchViews();

// The render request of a view, with the start values of the other fields.
RenderRequest RequestFor(const BenchView& view);

// The plane points of a request's pixels, column by column.
std::vector<PlanePoint> PicturePoints(const RenderRequest& request);

// Passes the plain loop runs over the whole picture: the work measured in
// passes per second, whether or not a loop skips some of it.
int64_t PlainPasses(const RenderRequest& request, const std::vector<PlanePoint>& points);

}  // namespace fractal::bench
