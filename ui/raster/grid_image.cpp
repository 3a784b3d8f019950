// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/raster/grid_image.h"

#include "engine/failure.h"
#include "ui/raster/pixel_copy.h"

namespace fractal::ui {

// Makes 32-bit bitmaps and fills them from a grid of cells. CreateBitmap leaves the pixels
// uninitialised, so a caller has to fill or overwrite them; WriteGridInto writes just the area
// that grid and bitmap have in common.
QImage CreateBitmap(int width, int height) {
    if (width <= 0 || height <= 0) {
        return {};
    }
    if (!PictureFits(width, height)) {
        throw OutOfSystemResources();
    }
    QImage bitmap(width, height, QImage::Format_RGB32);
    if (bitmap.isNull()) {
        throw OutOfSystemResources();
    }
    return bitmap;
}

void WriteGridInto(const PixelGrid& grid, QImage& bitmap) {
    if (grid.cells.empty()) {
        return;
    }
    // A bitmap that could not be made would drop the picture silently.
    if (bitmap.isNull()) {
        throw OutOfSystemResources();
    }
    const int width = std::min(grid.width, bitmap.width());
    const int height = std::min(grid.height, bitmap.height());
    const PixelRows pixels = PixelsOf(bitmap);
    for (int row = 0; row < height; ++row) {
        // Steps by the grid's full width even when the bitmap is narrower: in a grid 5 wide, row 2
        // starts at cell 10.
        const TColor* cells =
            grid.cells.data() + static_cast<size_t>(row) * static_cast<size_t>(grid.width);
        QRgb* const line = pixels.Row(row);
        for (int column = 0; column < width; ++column) {
            line[column] = BitmapColour(cells[column]);
        }
    }
}

}  // namespace fractal::ui
