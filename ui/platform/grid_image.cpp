// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/platform/grid_image.h"

#include "engine/failure.h"

namespace fractal::ui {

// CreateBitmap gives a null image for an empty size and throws when the size is refused or the
// allocation fails. WriteGridInto fills only the area that grid and bitmap share, row by row.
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
    const int width = std::min(grid.width, bitmap.width());
    const int height = std::min(grid.height, bitmap.height());
    if (grid.cells.empty() || width <= 0 || height <= 0) {
        return;
    }
    for (int row = 0; row < height; ++row) {
        // Rows lie grid.width cells apart, even when a narrower bitmap clips the copied width.
        const TColor* cells =
            grid.cells.data() + static_cast<size_t>(row) * static_cast<size_t>(grid.width);
        auto* line = reinterpret_cast<QRgb*>(bitmap.scanLine(row));
        for (int column = 0; column < width; ++column) {
            const TColor c = cells[column];
            // TColor has red in its low byte and QRgb has blue there, so the two swap: 0x00332211
            // becomes 0xFF112233, with the top byte set to opaque.
            line[column] = 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
        }
    }
}

}  // namespace fractal::ui
