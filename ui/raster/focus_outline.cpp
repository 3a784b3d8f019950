// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/raster/focus_outline.h"

#include <algorithm>

#include "ui/raster/pixel_copy.h"

namespace fractal::ui {

namespace {

// The pixels of a picture that owns them, with its size.
struct Pixels {
    PixelRows rows;
    int width;
    int height;
};

// The dots sit on a fixed checkerboard, so overlapping outlines of the same
// rectangle always hit the same pixels.
void InvertDot(const Pixels& image, int x, int y) {
    if ((x + y) % 2 != 0 || x < 0 || y < 0 || x >= image.width || y >= image.height) {
        return;
    }
    image.rows.Row(y)[x] ^= 0x00FFFFFFu;
}

}  // namespace

void DrawFocusOutline(QImage& image, const TRect& rect) {
    const int left = std::min(rect.Left, rect.Right);
    const int right = std::max(rect.Left, rect.Right) - 1;
    const int top = std::min(rect.Top, rect.Bottom);
    const int bottom = std::max(rect.Top, rect.Bottom) - 1;
    if (image.isNull() || right < left || bottom < top) {
        return;
    }
    // Fails before any pixel changes when the picture cannot be had alone.
    const Pixels pixels{PixelsOf(image), image.width(), image.height()};
    // Each border pixel exactly once, even when the rectangle is one pixel
    // wide or high.
    const int xFrom = std::max(left, 0);
    const int xTo = std::min(right, image.width() - 1);
    for (int x = xFrom; x <= xTo; ++x) {
        InvertDot(pixels, x, top);
        if (bottom != top) {
            InvertDot(pixels, x, bottom);
        }
    }
    const int yFrom = std::max(top + 1, 0);
    const int yTo = std::min(bottom - 1, image.height() - 1);
    for (int y = yFrom; y <= yTo; ++y) {
        InvertDot(pixels, left, y);
        if (right != left) {
            InvertDot(pixels, right, y);
        }
    }
}

}  // namespace fractal::ui
