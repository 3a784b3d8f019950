// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Internal to the JPEG encoders: the one place that says what a JPEG file
// of this program is, so that a file written whole and one streamed a band
// at a time are the same bytes.

#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

namespace fractal {

constexpr int kJpegQuality = 90;

// A width x height RGB picture with the library's defaults for RGB input,
// which are exactly the file's settings, at quality 90; forcing baseline
// keeps every quantization entry within 8 bits. Call after
// jpeg_CreateCompress, inside the error trap's frame.
inline void ApplyJpegSettings(jpeg_compress_struct& cinfo, int32_t width, int32_t height) {
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, kJpegQuality, TRUE);
}

}  // namespace fractal
