// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefile/picture_format.h"

#include <array>
#include <cstdio>

#include "engine/word_list.h"
#include "imagefile/jpeg_encoder.h"

namespace fractal {

namespace {

// Maps file name endings to picture formats and says why a format cannot hold a picture of a given
// size. One table serves both the lookup by name and the endings listed in messages, so the two
// stay in step. The size check stands apart from it and answers with an empty text when the
// picture fits.
struct FormatEnding {
    PictureFormat format;
    std::string_view ending;
};

constexpr std::array kEndings{
    FormatEnding{PictureFormat::Ppm, ".ppm"},
    FormatEnding{PictureFormat::Png, ".png"},
    FormatEnding{PictureFormat::Jpeg, ".jpg"},
};

}  // namespace

std::optional<PictureFormat> FormatOfName(std::string_view path) {
    for (const FormatEnding& entry : kEndings) {
        if (path.ends_with(entry.ending)) {
            return entry.format;
        }
    }
    return std::nullopt;
}

std::string FormatEndingsInWords() {
    return WordList(kEndings, &FormatEnding::ending, " or ");
}

std::string WhyFormatCannotHold(PictureFormat format, int32_t width, int32_t height) {
    if (format == PictureFormat::Ppm) {
        return {};
    }
    // PPM has already returned, so whatever is not PNG is named JPEG here; a further format would
    // need its own name.
    const std::string name = format == PictureFormat::Png ? "PNG" : "JPEG";
    if (width <= 0 || height <= 0) {
        return "a " + name + " picture needs at least one pixel";
    }
    // A side of exactly kMaxJpegSide still passes.
    if (format == PictureFormat::Jpeg && (width > kMaxJpegSide || height > kMaxJpegSide)) {
        // One format text, kept whole in the program file: pieces of a
        // text joined by + may be stored run together with other texts.
        std::array<char, 160> why{};
        std::snprintf(why.data(), why.size(),
                      "a JPEG picture is at most %d pixels wide and %d high, and this one is "
                      "%d x %d (a .ppm file has no such limit)",
                      kMaxJpegSide, kMaxJpegSide, width, height);
        return why.data();
    }
    return {};
}

}  // namespace fractal
