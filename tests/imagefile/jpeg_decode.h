// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Decodes a stream with the JPEG library, for reading back what was written.

#include <cstdint>
#include <string>
#include <vector>

namespace fractal::jpeg_readback {

struct DecodedJpeg {
    std::string error;  // the library's message when decoding failed
    int width = 0;
    int height = 0;
    int components = 0;
    std::vector<uint8_t> samples;  // rows from the top, R, G, B per pixel

    const uint8_t* Pixel(int column, int row) const {
        return samples.data() + (static_cast<size_t>(row) * static_cast<size_t>(width) +
                                 static_cast<size_t>(column)) *
                                    3;
    }
};

DecodedJpeg DecodeJpeg(const std::vector<uint8_t>& bytes);

}  // namespace fractal::jpeg_readback
