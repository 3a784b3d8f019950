// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <vector>

#include "imagefile/picture_stream.h"

namespace fractal {

// An 8-bit RGB PNG, not interlaced, written through libpng with its
// defaults (zlib's default level, adaptive filters): the signature, IHDR,
// the texts as uncompressed tEXt chunks in their order, then IDAT row by row
// and IEND. No time or other varying chunk, so equal pictures with equal
// texts give equal bytes. Sides from 1 to 2^31 - 1; a library failure
// throws "PNG error: <the library's message>" (PictureFailureKind::Png).
std::unique_ptr<PictureEncoder> MakePngEncoder(ByteSink sink, int32_t width, int32_t height,
                                               const std::vector<PictureText>& texts);

}  // namespace fractal
