// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "imagefile/picture_format.h"
#include "imagefile/rgb_picture.h"

namespace fractal {

// One line of text a picture file carries beside its pixels: a PNG text
// chunk, a comment line of a PPM header. Keys and values are printable
// ASCII without line breaks.
struct PictureText {
    std::string key;
    std::string value;

    friend bool operator==(const PictureText&, const PictureText&) = default;
};

// Throws std::invalid_argument ("<format> band does not fit the picture")
// unless `band` is whole rows of `width` pixels, 0 to `rowsLeft` of them:
// the band an encoder of that picture may be given next.
void RequireBandFits(const RgbPicture& band, int32_t width, int32_t rowsLeft,
                     std::string_view format);

// Where an encoder's bytes go, a piece at a time; it throws its own
// failures, which leave the encoder unchanged.
using ByteSink = std::function<void(std::span<const uint8_t>)>;

// Encodes a picture of a known size a band of rows at a time, so that only
// one band is ever held: the header goes out when the encoder is made, each
// band of rows from the top as it comes, the end with Finish(). The bytes
// are the same however the rows are split into bands.
class PictureEncoder {
  public:
    virtual ~PictureEncoder() = default;
    // `band` holds the next band.height rows, `width` pixels each.
    virtual void WriteRows(const RgbPicture& band) = 0;
    // After the last row.
    virtual void Finish() = 0;
};

// An encoder for `format` of a width x height picture writing to `sink`.
// PNG writes `texts` as text chunks before the pixels, PPM as comment lines
// of its header (none: the plain header), JPEG leaves them out. PPM takes a
// picture without pixels ("P6\n0 0\n255\n"); PNG and JPEG need at least one
// pixel (std::invalid_argument otherwise). Throws the format's failures
// (such as JPEG's for a side beyond kMaxJpegSide) and the sink's.
std::unique_ptr<PictureEncoder> MakePictureEncoder(PictureFormat format, ByteSink sink,
                                                   int32_t width, int32_t height,
                                                   const std::vector<PictureText>& texts);

// A picture file written a band at a time through a FileReplacement: an
// existing file is replaced only by Commit(), after the last row, and a
// file that is destroyed uncommitted leaves nothing behind. Throws the
// replacement's and the encoder's failures.
class PictureFile {
  public:
    PictureFile(const std::string& path, PictureFormat format, int32_t width, int32_t height,
                const std::vector<PictureText>& texts);
    ~PictureFile();
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;

    void WriteRows(const RgbPicture& band);
    // After the last row; `beforeReplacing` as for FileReplacement::Commit.
    void Commit(const std::function<void()>& beforeReplacing = {});

  private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace fractal
