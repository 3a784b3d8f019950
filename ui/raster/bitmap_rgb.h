// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

#include "imagefile/rgb_picture.h"

namespace fractal::ui {

// The encoder's private copy of a bitmap: red, green, blue bytes a pixel,
// rows from the top. The bitmap itself is left as it is. Throws "Out of
// system resources" when the copy cannot be had.
RgbPicture RgbPictureFromBitmap(const QImage& bitmap);

}  // namespace fractal::ui
