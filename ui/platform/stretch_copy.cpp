// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/platform/stretch_copy.h"

#include <cstdint>

namespace fractal::ui {

namespace {

// Scales one rectangle of an image onto another within the same image by picking, for each
// destination pixel, the source pixel under its centre. StretchCopy keeps the old pixels in a
// second image and reads only from that, while SourceIndex maps offsets with FloorDiv, which
// rounds down where plain division would round towards zero.
int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Source index for destination offset d: the source pixel under the centre
// of the destination pixel, (d + 1/2) * sourceExtent / destinationExtent.
int SourceIndex(int origin, int64_t d, int64_t sourceExtent, int64_t destinationExtent) {
    // Mirrored, with origin 4, sourceExtent -4 and destinationExtent 4: d = 0 gives floor(-4 / 8)
    // = -1, so index 3, and d = 3 gives index 0. Rounding towards zero would start at 4, one past
    // the source.
    return origin + static_cast<int>(FloorDiv((2 * d + 1) * sourceExtent, 2 * destinationExtent));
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
    // May share pixels with `image`; the first scanLine call then detaches `image`, so overlapping
    // rectangles never read pixels already written.
    const QImage from = image.convertToFormat(QImage::Format_RGB32);
    if (image.format() != QImage::Format_RGB32) {
        image = from;
    }
    for (int64_t dy = 0; dy < dh; ++dy) {
        const int64_t y = destination.Top + dy;
        if (y < 0 || y >= image.height()) {
            continue;
        }
        const int sy = SourceIndex(source.Top, dy, sh, dh);
        const bool rowInside = sy >= 0 && sy < from.height();
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
        const auto* sourceLine =
            rowInside ? reinterpret_cast<const QRgb*>(from.constScanLine(sy)) : nullptr;
        for (int64_t dx = 0; dx < dw; ++dx) {
            const int64_t x = destination.Left + dx;
            if (x < 0 || x >= image.width()) {
                continue;
            }
            const int sx = SourceIndex(source.Left, dx, sw, dw);
            const bool inside = rowInside && sx >= 0 && sx < from.width();
            line[x] = inside ? sourceLine[sx] : qRgb(0, 0, 0);
        }
    }
}

}  // namespace fractal::ui
