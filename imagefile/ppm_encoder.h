// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "imagefile/rgb_picture.h"

namespace fractal {

// The whole picture as a binary PPM (P6) without texts: rows from the top,
// red, green and blue bytes a pixel. A picture without pixels gives a 0 x 0
// picture.
std::vector<uint8_t> EncodePpm(const RgbPicture& picture);

}  // namespace fractal
