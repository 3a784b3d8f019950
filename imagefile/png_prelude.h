// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string_view>
#include <vector>

#include "imagefile/picture_stream.h"

namespace fractal {

// What a PNG file holds before its pixels, read by this program itself
// rather than by libpng, which would inflate and keep every text chunk
// whatever its key, to a gigabyte and more for a hostile file.
struct PngPrelude {
    // The signature, the IHDR chunk and the length and type of the first
    // IDAT chunk: all that libpng needs to be given before the rest of the
    // stream, which starts with that chunk's data.
    std::vector<uint8_t> start;
    // The texts (tEXt, zTXt or iTXt chunks) whose keys `wanted` accepts, in
    // the order of the file. Others are skipped without being inflated.
    std::vector<PictureText> texts;
};

// At most this many bytes of kept keys and values, inflated, in one file;
// this program's own texts take a few hundred.
constexpr size_t kPngTextBytesMax = size_t{64} * 1024;

// Reads `file` from just after its 8-byte signature up to the data of its
// first IDAT chunk, checking each chunk's length and checksum on the way.
// Throws UnreadablePicture ("is damaged: ...") for a chunk that is cut,
// claims more than a megabyte, fails its checksum or breaks the format, and
// for kept texts beyond kPngTextBytesMax or holding a zero byte.
PngPrelude ReadPngPrelude(std::FILE* file, const std::function<bool(std::string_view)>& wanted);

}  // namespace fractal
