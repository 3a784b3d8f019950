// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "engine/render_sweep.h"

namespace fractal {

// The values the window starts with, which fractal-render also takes when
// it is not told otherwise. The view is the kind's DefaultView.
constexpr int32_t kStartSize = 300;  // pixels, width and height
constexpr int32_t kStartMaxIterations = 300;
constexpr ColorFactors kStartFactors{10, 5, 1};
constexpr PlanePoint kStartConstant{-0.5L, 0.6L};
// The factors the window's Julia2 kind button sets beside its view; the
// other kinds' buttons leave the factors alone.
constexpr ColorFactors kJulia2Factors{28, 203, 10};

// The request of a render of the start values: the kind's default view with
// its spans, its escape limit, the start factors and constant, at the given
// size and cap.
RenderRequest DefaultRequest(FractalKind kind, int32_t width = kStartSize,
                             int32_t height = kStartSize,
                             int32_t MaxIterations = kStartMaxIterations);

}  // namespace fractal
