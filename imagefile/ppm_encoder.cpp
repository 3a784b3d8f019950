// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefile/ppm_encoder.h"

#include <string>

namespace fractal {

std::vector<uint8_t> EncodePpm(const PixelGrid& grid) {
    const bool empty = grid.cells.empty();
    const int32_t width = empty ? 0 : grid.width;
    const int32_t height = empty ? 0 : grid.height;
    const std::string header =
        "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    bytes.reserve(header.size() + grid.cells.size() * 3);
    for (const TColor color : grid.cells) {
        bytes.push_back(static_cast<uint8_t>(color & 0xFFu));
        bytes.push_back(static_cast<uint8_t>((color >> 8) & 0xFFu));
        bytes.push_back(static_cast<uint8_t>((color >> 16) & 0xFFu));
    }
    return bytes;
}

}  // namespace fractal
