// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "imagefile/rgb_picture.h"

namespace fractal {

// The longest side the JPEG library will encode, in pixels.
constexpr int32_t kMaxJpegSide = 65500;

// Encodes the picture as a baseline JFIF JPEG at quality 90 with the JPEG
// library's defaults for RGB input: standard Huffman tables, YCbCr with
// 2x2/1x1/1x1 sampling, JFIF 1.01 with density unit 0 and densities 1, no
// other markers. Equal pictures give equal bytes.
//
// A picture without pixels gives an empty stream. Throws "JPEG error #<code>"
// (PictureFailureKind::Jpeg) for a fatal library error such as a side beyond
// kMaxJpegSide, "Out of memory" when the library's memory runs out and "Out
// of memory while expanding memory stream" when the output buffer cannot
// grow; the library's state is released on every path. Throws
// std::invalid_argument when `samples` does not hold exactly width * height
// pixels.
std::vector<uint8_t> EncodeJpeg(const RgbPicture& picture);

}  // namespace fractal
