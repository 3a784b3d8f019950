// SPDX-License-Identifier: GPL-3.0-or-later
// Random small pictures through the JPEG writer: a picture without pixels
// gives an empty stream, any other encodes to a stream that decodes again to
// the picture's size with three components, and equal pictures give equal
// bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/property.h"
#include "imagefile/jpeg_encoder.h"
#include "imagefile/rgb_picture.h"
#include "tests/imagefile/jpeg_decode.h"

namespace {

using fractal::fuzz::Require;

// Sides up to 64 keep each run short while crossing the 16-pixel blocks of
// the subsampled colour planes in every way.
constexpr int32_t kLargestSide = 64;

// Byte 0 gives the width and byte 1 the height (0 to kLargestSide each); the
// remaining bytes, repeated as often as needed, are the samples.
fractal::RgbPicture PictureFrom(const uint8_t* data, size_t size) {
    fractal::RgbPicture picture;
    picture.width = data[0] % (kLargestSide + 1);
    picture.height = data[1] % (kLargestSide + 1);
    const size_t count = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) *
                         fractal::kRgbBytesPerPixel;
    picture.samples.resize(count);
    const size_t available = size - 2;
    for (size_t i = 0; i < count && available > 0; ++i) {
        picture.samples[i] = data[2 + i % available];
    }
    return picture;
}

std::string SizeText(const fractal::RgbPicture& picture) {
    return std::to_string(picture.width) + "x" + std::to_string(picture.height);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const fractal::RgbPicture picture = PictureFrom(data, size);
    const std::string sizeText = SizeText(picture);
    const std::vector<uint8_t> bytes = fractal::EncodeJpeg(picture);
    if (picture.width == 0 || picture.height == 0) {
        Require(bytes.empty(), "a picture without pixels gives an empty stream", sizeText);
        return 0;
    }
    const fractal::jpeg_readback::DecodedJpeg decoded = fractal::jpeg_readback::DecodeJpeg(bytes);
    Require(decoded.error.empty(), "the stream decodes", sizeText + ": " + decoded.error);
    Require(decoded.width == picture.width && decoded.height == picture.height,
            "the stream decodes to the picture's size", sizeText);
    Require(decoded.components == 3, "the stream holds three components", sizeText);
    Require(fractal::EncodeJpeg(picture) == bytes, "equal pictures give equal bytes", sizeText);
    return 0;
}
