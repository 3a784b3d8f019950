// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/render_sweep.h"
#include "imagefile/rgb_picture.h"

namespace fractal {

// The rendered grid as red, green, blue bytes (TColor keeps red in its low
// byte). A grid without cells gives a 0 x 0 picture.
RgbPicture RgbPictureFromGrid(const PixelGrid& grid);

}  // namespace fractal
