// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Pictures the imagefile tests encode.

#include <cstdint>

#include "engine/render_sweep.h"
#include "imagefile/rgb_picture.h"

namespace fractal::jpeg_readback {

// Every pixel the same colour.
RgbPicture SolidPicture(int32_t width, int32_t height, uint8_t red, uint8_t green, uint8_t blue);

// The viewer's start picture: the Mandelbrot default view, 300 iterations,
// colour factors 10, 5, 1, at the given size.
PixelGrid StartGrid(int32_t width, int32_t height);

}  // namespace fractal::jpeg_readback
