// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefile/jpeg_encoder.h"

#include <new>
#include <span>
#include <stdexcept>

#include "imagefile/jpeg_stream_encoder.h"
#include "imagefile/picture_failures.h"

// JPEG_MAX_DIMENSION; needs stdio.h first.
#include <cstdio>

#include <jpeglib.h>

namespace fractal {

namespace {

static_assert(kMaxJpegSide == JPEG_MAX_DIMENSION);

void RequireWholeRows(const RgbPicture& picture) {
    const size_t rowBytes = static_cast<size_t>(picture.width) * kRgbBytesPerPixel;
    if (picture.samples.size() != rowBytes * static_cast<size_t>(picture.height)) {
        throw std::invalid_argument("RgbPicture samples do not match its width and height");
    }
}

// Appends a piece of the stream to `bytes`. When they cannot grow, the
// partial stream is given back before the failure is made: after an
// exhausted buffer, that memory is what the message needs.
void Append(std::vector<uint8_t>& bytes, std::span<const uint8_t> piece) {
    try {
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    } catch (const std::bad_alloc&) {
        std::vector<uint8_t>().swap(bytes);
        throw StreamOutOfMemory();
    } catch (const std::length_error&) {
        std::vector<uint8_t>().swap(bytes);
        throw StreamOutOfMemory();
    }
}

}  // namespace

// The stream encoder, every band at once, into memory.
std::vector<uint8_t> EncodeJpeg(const RgbPicture& picture) {
    if (picture.width <= 0 || picture.height <= 0) {
        return {};
    }
    RequireWholeRows(picture);
    std::vector<uint8_t> bytes;
    try {
        const std::unique_ptr<PictureEncoder> encoder =
            MakeJpegStreamEncoder([&](std::span<const uint8_t> piece) { Append(bytes, piece); },
                                  picture.width, picture.height);
        encoder->WriteRows(picture);
        encoder->Finish();
    } catch (const std::bad_alloc&) {
        std::vector<uint8_t>().swap(bytes);
        throw OutOfMemory();
    }
    return bytes;
}

}  // namespace fractal
