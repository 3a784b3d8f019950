// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/raster/pixel_copy.h"

#include <new>

#include "engine/failure.h"

namespace fractal::ui {

namespace {

// Bytes a pixel of the 32-bit pictures that copies make and drawings need.
constexpr qsizetype kBytesPerPixel = 4;

// One limit for the whole process, read and written without a lock; -1 at the start means no
// limit.
qsizetype& CopyLimit() {
    static qsizetype limit = -1;
    return limit;
}

bool Exceeds(const QRect& area) {
    const qsizetype limit = CopyLimit();
    // Multiplied as qsizetype, because 40000 x 40000 pixels at 4 bytes exceed a 32-bit int.
    return limit >= 0 && qsizetype{area.width()} * area.height() * kBytesPerPixel > limit;
}

}  // namespace

void SetPixelCopyLimit(qsizetype bytes) {
    CopyLimit() = bytes;
}

QImage CopyPixels(const QImage& image, const QRect& area) {
    const QRect clipped = area.intersected(image.rect());
    if (image.isNull() || clipped.isEmpty()) {
        return {};
    }
    if (Exceeds(clipped)) {
        throw OutOfSystemResources();
    }
    QImage copy;
    try {
        // copy() gives separate pixels in the source's format, so only other formats need the
        // second step.
        copy = image.copy(clipped);
        if (!copy.isNull() && copy.format() != QImage::Format_RGB32) {
            copy = copy.convertToFormat(QImage::Format_RGB32);
        }
    } catch (const std::bad_alloc&) {
        throw OutOfSystemResources();
    }
    // Qt reports a failed allocation as a null image.
    if (copy.isNull()) {
        throw OutOfSystemResources();
    }
    return copy;
}

void OwnPixels(QImage& image) {
    // A null image passes through unchanged; a sole owner in the right format costs no copy.
    if (image.isNull() || (image.isDetached() && image.format() == QImage::Format_RGB32)) {
        return;
    }
    image = CopyPixels(image, image.rect());
}

PixelRows PixelsOf(QImage& image) {
    OwnPixels(image);
    // bits() would detach a shared image, but OwnPixels has already made this one the sole owner,
    // so nothing is allocated here.
    uchar* bits = image.isNull() ? nullptr : image.bits();
    if (bits == nullptr) {
        throw OutOfSystemResources();
    }
    // bytesPerLine counts bytes, while the stride counts pixels.
    return {reinterpret_cast<QRgb*>(bits), image.bytesPerLine() / kBytesPerPixel};
}

}  // namespace fractal::ui
