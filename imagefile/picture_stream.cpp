// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefile/picture_stream.h"

#include <stdexcept>

#include "imagefile/jpeg_stream_encoder.h"
#include "imagefile/png_encoder.h"
#include "imagefile/replace_file.h"

namespace fractal {

namespace {

// Binary PPM: the header, then the rows' bytes as they are. A picture
// without pixels is "P6\n0 0\n255\n".
class PpmWriter final : public PictureEncoder {
  public:
    // If either side is not positive, both become 0, so 5 x 0 is written as 0 x 0 and Finish()
    // then expects no rows. The header goes to the sink from here, so the sink must already work
    // during construction.
    PpmWriter(ByteSink sink, int32_t width, int32_t height, const std::vector<PictureText>& texts)
        : sink_(std::move(sink)),
          width_(width > 0 && height > 0 ? width : 0),
          height_(width > 0 && height > 0 ? height : 0) {
        std::string header = "P6\n";
        for (const PictureText& text : texts) {
            // A line break in a value would end the comment and leave the rest to be parsed as
            // header. A reader splitting at the first space after the key turns "# key a b" back
            // into "key" and "a b", so a key must hold no space.
            header += "# " + text.key + " " + text.value + "\n";
        }
        header += std::to_string(width_) + " " + std::to_string(height_) + "\n255\n";
        sink_(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(header.data()),
                                       header.size()));
    }

    void WriteRows(const RgbPicture& band) override {
        // An empty band returns before the fit check, so its width is not looked at.
        if (band.height <= 0) {
            return;
        }
        RequireBandFits(band, width_, height_ - rowsWritten_, "PPM");
        sink_(band.samples);
        // Counted only once the sink has returned, so a sink that throws leaves the row count as
        // it was.
        rowsWritten_ += band.height;
    }

    void Finish() override {
        if (rowsWritten_ != height_) {
            throw std::logic_error("PPM finished before its last row");
        }
    }

  private:
    ByteSink sink_;
    int32_t width_;
    int32_t height_;
    int32_t rowsWritten_ = 0;
};

}  // namespace

void RequireBandFits(const RgbPicture& band, int32_t width, int32_t rowsLeft,
                     std::string_view format) {
    // Widened before multiplying, so that a very wide row does not overflow int32_t.
    const size_t rowBytes = static_cast<size_t>(width) * kRgbBytesPerPixel;
    // The height is tested for being negative before the cast to size_t below, which would turn it
    // into a huge count.
    if (band.width != width || band.height < 0 || band.height > rowsLeft ||
        band.samples.size() != rowBytes * static_cast<size_t>(band.height)) {
        throw std::invalid_argument(std::string(format) + " band does not fit the picture");
    }
}

std::unique_ptr<PictureEncoder> MakePictureEncoder(PictureFormat format, ByteSink sink,
                                                   int32_t width, int32_t height,
                                                   const std::vector<PictureText>& texts) {
    switch (format) {
        case PictureFormat::Png:
            return MakePngEncoder(std::move(sink), width, height, texts);
        case PictureFormat::Jpeg:
            return MakeJpegStreamEncoder(std::move(sink), width, height);
        case PictureFormat::Ppm:
            break;
    }
    // Reached for PPM, which leaves the switch by break.
    return std::make_unique<PpmWriter>(std::move(sink), width, height, texts);
}

// The encoder's sink captures `this`, so a Parts must stay at one address; PictureFile keeps it
// behind a unique_ptr.
struct PictureFile::Parts {
    Parts(const std::string& path, PictureFormat format, int32_t width, int32_t height,
          const std::vector<PictureText>& texts)
        : replacement(path),
          encoder(MakePictureEncoder(
              format, [this](std::span<const uint8_t> bytes) { replacement.Write(bytes); }, width,
              height, texts)) {}

    // Must be declared before `encoder`: members are built in this order, and an encoder may write
    // its header through the sink while it is being made. Destruction runs the other way, so the
    // encoder goes while its target still exists.
    FileReplacement replacement;
    std::unique_ptr<PictureEncoder> encoder;
};

PictureFile::PictureFile(const std::string& path, PictureFormat format, int32_t width,
                         int32_t height, const std::vector<PictureText>& texts)
    : parts_(std::make_unique<Parts>(path, format, width, height, texts)) {}

// Defined here because unique_ptr needs the complete Parts to delete it, and the header only
// declares that type.
PictureFile::~PictureFile() = default;

void PictureFile::WriteRows(const RgbPicture& band) {
    parts_->encoder->WriteRows(band);
}

void PictureFile::Commit(const std::function<void()>& beforeReplacing) {
    // Finish() comes first because it may still write the format's last bytes, and because a throw
    // from it, such as for missing PPM rows, skips the replacement and leaves an existing file in
    // place.
    parts_->encoder->Finish();
    parts_->replacement.Commit({}, beforeReplacing);
}

}  // namespace fractal
