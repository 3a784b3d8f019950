// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

#include "engine/render_sweep.h"

namespace fractal::ui {

// The bitmap's colour of a cell: 0x00BBGGRR becomes 0xffRRGGBB.
constexpr QRgb BitmapColour(TColor c) {
    return qRgb(RedOf(c), GreenOf(c), BlueOf(c));
}

// A bitmap for the picture: width x height, 32 bits a pixel. Sizes of 0 or
// below give an empty bitmap. Throws "Out of system resources" when the
// bitmap cannot be had, before anything large is allocated.
QImage CreateBitmap(int width, int height);

// Copies every cell into the pixel at the same column and row, converting
// 0x00BBGGRR to the bitmap's 0xffRRGGBB, one scan line at a time. Throws
// "Out of system resources" for a null bitmap, or one whose pixels cannot be
// had alone, and a grid with cells to show.
void WriteGridInto(const PixelGrid& grid, QImage& bitmap);

}  // namespace fractal::ui
