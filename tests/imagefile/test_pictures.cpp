#include "tests/imagefile/test_pictures.h"

namespace fractal::jpeg_readback {

RgbPicture SolidPicture(int32_t width, int32_t height, uint8_t red, uint8_t green, uint8_t blue) {
    RgbPicture picture{width, height, {}};
    for (int64_t i = 0; i < int64_t{width} * height; ++i) {
        picture.samples.insert(picture.samples.end(), {red, green, blue});
    }
    return picture;
}

PixelGrid StartGrid(int32_t width, int32_t height) {
    RenderRequest request;
    request.kind = FractalKind::Mandelbrot;
    request.view = DeriveSpans(WithBounds(ViewWindow{}, DefaultView(FractalKind::Mandelbrot)));
    request.MaxIterations = 300;
    request.EscapeLimit = 10;
    request.factors = {10, 5, 1};
    request.width = width;
    request.height = height;
    return RenderSweep(request);
}

}  // namespace fractal::jpeg_readback
