// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include "imagefile/picture_stream.h"

namespace fractal {

// The JPEG file of EncodeJpeg, byte for byte, fed to libjpeg a band of scan
// lines at a time and handed to `sink` in pieces of 64 KiB, so that neither
// the picture nor the stream is ever held whole. Throws EncodeJpeg's
// library failures ("JPEG error #<code>", "Out of memory") and the sink's.
std::unique_ptr<PictureEncoder> MakeJpegStreamEncoder(ByteSink sink, int32_t width, int32_t height);

}  // namespace fractal
