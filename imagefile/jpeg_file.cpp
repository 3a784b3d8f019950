// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefile/jpeg_file.h"

#include "imagefile/jpeg_encoder.h"
#include "imagefile/replace_file.h"

namespace fractal {

// The encoded bytes are an argument, so encoding has finished before ReplaceFileContents starts.
void WriteJpegFile(const std::string& name, const RgbPicture& picture) {
    ReplaceFileContents(name, EncodeJpeg(picture));
}

}  // namespace fractal
