// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefile/grid_picture.h"

namespace fractal {

// Flattens the cells, in their stored order, into three bytes each.
RgbPicture RgbPictureFromGrid(const PixelGrid& grid) {
    RgbPicture picture;
    // Leaves before the sides are copied, so a grid with a width but no cells passes none on.
    if (grid.cells.empty()) {
        return picture;
    }
    picture.width = grid.width;
    picture.height = grid.height;
    picture.samples.resize(grid.cells.size() * kRgbBytesPerPixel);
    uint8_t* out = picture.samples.data();
    for (const TColor color : grid.cells) {
        *out++ = RedOf(color);
        *out++ = GreenOf(color);
        *out++ = BlueOf(color);
    }
    return picture;
}

}  // namespace fractal
