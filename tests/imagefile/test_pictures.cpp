// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/imagefile/test_pictures.h"

#include "engine/default_request.h"

namespace fractal::jpeg_readback {

RgbPicture SolidPicture(int32_t width, int32_t height, uint8_t red, uint8_t green, uint8_t blue) {
    RgbPicture picture{width, height, {}};
    // Widening before the multiplication keeps the pixel count from overflowing 32 bits. Each pass
    // appends one pixel's three samples, so 2 by 2 gives 12; a zero side gives none.
    for (int64_t i = 0; i < int64_t{width} * height; ++i) {
        picture.samples.insert(picture.samples.end(), {red, green, blue});
    }
    return picture;
}

PixelGrid StartGrid(int32_t width, int32_t height) {
    return RenderSweep(DefaultRequest(FractalKind::Mandelbrot, width, height));
}

}  // namespace fractal::jpeg_readback
