// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fractal {

// Three bytes a pixel: red, green, blue, in the order the JPEG library reads
// them.
constexpr size_t kRgbBytesPerPixel = 3;

// The encoder's input: rows from the top, each row `width` pixels of red,
// green and blue bytes, rows packed without padding. A width or height of 0
// or below is a picture without pixels.
struct RgbPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> samples;
};

}  // namespace fractal
