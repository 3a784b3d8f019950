// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/raster/stretch_copy.h"

#include <algorithm>
#include <cstdint>

#include "ui/raster/pixel_copy.h"

namespace fractal::ui {

namespace {

int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Source index for destination offset d: the source pixel under the centre
// of the destination pixel, (d + 1/2) * sourceExtent / destinationExtent.
int SourceIndex(int origin, int64_t d, int64_t sourceExtent, int64_t destinationExtent) {
    return origin + static_cast<int>(FloorDiv((2 * d + 1) * sourceExtent, 2 * destinationExtent));
}

// The pixels a copy from `source` reads: its two corners in either order,
// right and bottom exclusive, clipped to the image.
QRect SourcePixels(const QImage& image, const TRect& source) {
    const int64_t left = std::min<int64_t>(source.Left, source.Right);
    const int64_t right = std::max<int64_t>(source.Left, source.Right);
    const int64_t top = std::min<int64_t>(source.Top, source.Bottom);
    const int64_t bottom = std::max<int64_t>(source.Top, source.Bottom);
    const int64_t x0 = std::max<int64_t>(left, 0);
    const int64_t y0 = std::max<int64_t>(top, 0);
    const int64_t x1 = std::min<int64_t>(right, image.width());
    const int64_t y1 = std::min<int64_t>(bottom, image.height());
    if (x1 <= x0 || y1 <= y0) {
        return {};
    }
    return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
            static_cast<int>(y1 - y0)};
}

}  // namespace

void StretchCopy(QImage& image, const TRect& source, const TRect& destination) {
    const int64_t sw = int64_t{source.Right} - source.Left;
    const int64_t sh = int64_t{source.Bottom} - source.Top;
    const int64_t dw = int64_t{destination.Right} - destination.Left;
    const int64_t dh = int64_t{destination.Bottom} - destination.Top;
    if (image.isNull() || sw == 0 || sh == 0 || dw <= 0 || dh <= 0) {
        return;
    }
    // Only the pixels the copy reads are set aside, so a small selection
    // needs little memory; every failure comes before the first write.
    const QRect read = SourcePixels(image, source);
    const QImage from = CopyPixels(image, read);
    const PixelRows pixels = PixelsOf(image);
    for (int64_t dy = 0; dy < dh; ++dy) {
        const int64_t y = destination.Top + dy;
        if (y < 0 || y >= image.height()) {
            continue;
        }
        const int sy = SourceIndex(source.Top, dy, sh, dh);
        const bool rowInside = sy >= read.top() && sy <= read.bottom();
        const auto* sourceLine =
            rowInside ? reinterpret_cast<const QRgb*>(from.constScanLine(sy - read.top()))
                      : nullptr;
        QRgb* const line = pixels.Row(static_cast<int>(y));
        for (int64_t dx = 0; dx < dw; ++dx) {
            const int64_t x = destination.Left + dx;
            if (x < 0 || x >= image.width()) {
                continue;
            }
            const int sx = SourceIndex(source.Left, dx, sw, dw);
            const bool inside = rowInside && sx >= read.left() && sx <= read.right();
            line[x] = inside ? sourceLine[sx - read.left()] : qRgb(0, 0, 0);
        }
    }
}

}  // namespace fractal::ui
