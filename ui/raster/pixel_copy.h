// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QRect>

namespace fractal::ui {

// Makes `image` a 32-bit picture that alone owns its pixels, so that drawing
// on it in place needs no memory and changes no other picture sharing them.
// Any copy this takes is made aside first: when it cannot be had, `image` is
// left exactly as it was and "Out of system resources" is thrown. (Qt's own
// copy-on-write, failing, would leave a null image: the picture lost.)
void OwnPixels(QImage& image);

// The `area` of `image` (clipped to it) as a 32-bit picture of its own; a
// null image for an area outside. Throws "Out of system resources" when the
// copy cannot be had.
QImage CopyPixels(const QImage& image, const QRect& area);

// The pixels of a 32-bit picture, row by row: pixel (x, y) is Row(y)[x].
struct PixelRows {
    QRgb* first;
    qsizetype stride;  // pixels from the start of one row to the next

    QRgb* Row(int y) const { return first + stride * y; }
};

// Starting point of every pixel pointer: the rows of `image`, made a
// picture that owns its pixels first (see OwnPixels). Throws "Out of system
// resources" rather than give a null pointer.
PixelRows PixelsOf(QImage& image);

// For tests: every later copy of more than `bytes` bytes fails as if memory
// had run out; a negative limit lifts it again.
void SetPixelCopyLimit(qsizetype bytes);

}  // namespace fractal::ui
