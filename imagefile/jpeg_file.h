// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "imagefile/rgb_picture.h"

namespace fractal {

// Encodes the picture (see EncodeJpeg) and makes the bytes the whole content
// of the file `name`, used exactly as given. The picture is encoded before
// any file is touched, and the file is replaced through a temporary beside
// it (see ReplaceFileContents), so on any failure an existing file keeps its
// old content. A picture without pixels gives a file of length zero.
//
// Throws the encoder's failures, "Cannot create file <name>" and "Cannot
// write file <name>".
void WriteJpegFile(const std::string& name, const RgbPicture& picture);

}  // namespace fractal
