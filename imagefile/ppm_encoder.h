// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render_sweep.h"

namespace fractal {

// Binary PPM (P6): rows from the top, bytes R, G, B of each cell's TColor.
// A grid without cells gives a 0 x 0 picture.
std::vector<uint8_t> EncodePpm(const PixelGrid& grid);

}  // namespace fractal
