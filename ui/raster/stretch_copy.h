// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

#include "ui/raster/trect.h"

namespace fractal::ui {

// Copies the `source` rectangle of `image` onto its `destination`
// rectangle, nearest pixel on each axis. Each rectangle spans from
// (Left, Top) by width Right - Left and height Bottom - Top, so a negative
// source width or height mirrors that axis. A source with no extent copies
// nothing; source pixels beyond the image read as black. Throws "Out of
// system resources", before any pixel changes, when the pixels it reads
// cannot be set aside or the image cannot have its own (see OwnPixels).
void StretchCopy(QImage& image, const TRect& source, const TRect& destination);

}  // namespace fractal::ui
