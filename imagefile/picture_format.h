// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fractal {

// The picture file formats, chosen by the ending of a file name.
enum class PictureFormat { Ppm, Png, Jpeg };

// The format the last ending of a file name asks for: ".ppm", ".png" or
// ".jpg", in lower case. A name that is only the ending (".ppm") is a
// hidden file of that format.
std::optional<PictureFormat> FormatOfName(std::string_view path);

// The endings FormatOfName knows, for messages: ".ppm, .png or .jpg".
std::string FormatEndingsInWords();

// Why a file of `format` cannot hold a width x height picture, or "" when
// it can: PNG and JPEG need at least one pixel, and JPEG at most
// kMaxJpegSide on each side; a PPM holds any size, an empty picture as
// 0 x 0.
std::string WhyFormatCannotHold(PictureFormat format, int32_t width, int32_t height);

}  // namespace fractal
