// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

#include "ui/raster/trect.h"

namespace fractal::ui {

// Inverts every other pixel along the border of `rect` (its two corners in
// either order, right and bottom exclusive), clipped to the image. Drawing
// the same rectangle twice restores every pixel exactly; an empty rectangle
// draws nothing. Throws "Out of system resources", leaving the image as it
// was, when the pixels cannot be had alone (see OwnPixels).
void DrawFocusOutline(QImage& image, const TRect& rect);

}  // namespace fractal::ui
