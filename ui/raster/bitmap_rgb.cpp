// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/raster/bitmap_rgb.h"

#include <new>

#include "engine/failure.h"
#include "ui/raster/pixel_copy.h"

namespace fractal::ui {

// Unpacks a bitmap into one run of bytes, three a pixel, dropping alpha and leaving no gaps
// between rows. A null bitmap gives a default picture, and a shortage of memory surfaces as
// OutOfSystemResources whether it strikes the conversion or the sample buffer.
RgbPicture RgbPictureFromBitmap(const QImage& bitmap) {
    RgbPicture picture;
    if (bitmap.isNull() || bitmap.width() <= 0 || bitmap.height() <= 0) {
        return picture;
    }
    // Shares the bitmap's pixels when they are 32-bit already; otherwise a
    // converted copy, failing as any copy of the picture does.
    const QImage rgb =
        bitmap.format() == QImage::Format_RGB32 || bitmap.format() == QImage::Format_ARGB32
            ? bitmap
            : CopyPixels(bitmap, bitmap.rect());
    picture.width = rgb.width();
    picture.height = rgb.height();
    try {
        // Widened before multiplying, since the product can exceed an int.
        picture.samples.resize(static_cast<size_t>(picture.width) *
                               static_cast<size_t>(picture.height) * kRgbBytesPerPixel);
    } catch (const std::bad_alloc&) {
        throw OutOfSystemResources();
    }
    uint8_t* out = picture.samples.data();
    for (int y = 0; y < rgb.height(); ++y) {
        // constScanLine does not detach, so reading a shared bitmap copies nothing.
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            *out++ = static_cast<uint8_t>(qRed(line[x]));
            *out++ = static_cast<uint8_t>(qGreen(line[x]));
            *out++ = static_cast<uint8_t>(qBlue(line[x]));
        }
    }
    return picture;
}

}  // namespace fractal::ui
