// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefile/ppm_encoder.h"

#include "imagefile/picture_stream.h"

namespace fractal {

// Runs the streaming encoder over a single band, the whole picture, and gathers its output in
// memory.
std::vector<uint8_t> EncodePpm(const RgbPicture& picture) {
    std::vector<uint8_t> bytes;
    const auto encoder =
        MakePictureEncoder(PictureFormat::Ppm,
                           [&bytes](std::span<const uint8_t> piece) {
                               // Pieces are appended in the order they arrive, since the sink
                               // holds the result by reference.
                               bytes.insert(bytes.end(), piece.begin(), piece.end());
                           },
                           picture.width, picture.height, {});
    encoder->WriteRows(picture);
    encoder->Finish();
    return bytes;
}

}  // namespace fractal
