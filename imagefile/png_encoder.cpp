// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefile/png_encoder.h"

#include <png.h>

#include <exception>
#include <stdexcept>
#include <string>

#include "imagefile/picture_failures.h"
#include "imagefile/png_error_trap.h"

namespace fractal {

namespace {

// Every call into libpng is guarded (png_error_trap.h); a failure of the
// sink is kept here and thrown once the library has jumped out.
class PngWriter final : public PictureEncoder {
  public:
    PngWriter(ByteSink sink, int32_t width, int32_t height, const std::vector<PictureText>& texts)
        : sink_(std::move(sink)), width_(width), height_(height) {
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error_, OnPngError, OnPngWarning);
        if (png_ == nullptr) {
            throw OutOfMemory();
        }
        try {
            Start(texts);
        } catch (...) {
            png_destroy_write_struct(&png_, &info_);
            throw;
        }
    }

    ~PngWriter() override { png_destroy_write_struct(&png_, &info_); }

    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    void WriteRows(const RgbPicture& band) override {
        RequireBandFits(band, width_, height_ - rowsWritten_, "PNG");
        const size_t rowBytes = static_cast<size_t>(width_) * kRgbBytesPerPixel;
        for (int32_t row = 0; row < band.height; ++row) {
            // libpng reads the row and never writes to it.
            auto* samples = const_cast<png_byte*>(band.samples.data() + row * rowBytes);
            Guarded([&] { png_write_row(png_, samples); });
            ++rowsWritten_;
        }
    }

    void Finish() override {
        if (rowsWritten_ != height_) {
            throw std::logic_error("PNG finished before its last row");
        }
        Guarded([&] { png_write_end(png_, nullptr); });
    }

  private:
    void Start(const std::vector<PictureText>& texts) {
        // Made before the library is called: a jump out of it skips every
        // destructor between the call and Guarded().
        std::vector<png_text> chunks(texts.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
            chunks[i].key = const_cast<char*>(texts[i].key.c_str());
            chunks[i].text = const_cast<char*>(texts[i].value.c_str());
            chunks[i].text_length = texts[i].value.size();
        }
        Guarded([&] {
            info_ = png_create_info_struct(png_);
            if (info_ == nullptr) {
                png_error(png_, "Out of memory");
            }
            png_set_write_fn(png_, this, OnWrite, OnFlush);
            // The default limit is a million pixels a side; a PNG may
            // have up to 2^31 - 1.
            png_set_user_limits(png_, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
            // Rows go unfiltered: these pictures are bands of flat colour
            // with sharp steps between them, which the filters turn into
            // noise that deflate codes less well. Unfiltered, every picture
            // measured at caps of 100 and more came out 5 to 35 % smaller
            // and was written up to three times as fast; only posters at a
            // cap of 10, whose wide rows repeat one another, grew by up to
            // a fifth.
            png_set_filter(png_, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
            png_set_IHDR(png_, info_, static_cast<png_uint_32>(width_),
                         static_cast<png_uint_32>(height_), 8, PNG_COLOR_TYPE_RGB,
                         PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            if (!chunks.empty()) {
                // libpng copies the texts.
                png_set_text(png_, info_, chunks.data(), static_cast<int>(chunks.size()));
            }
            png_write_info(png_, info_);
        });
    }

    template <typename Call>
    void Guarded(const Call& call) {
        PngGuarded(png_, call, [this] { RaiseFailure(); });
    }

    [[noreturn]] void RaiseFailure() {
        if (sinkFailure_) {
            std::rethrow_exception(sinkFailure_);
        }
        // libpng words its allocation failures "Out of memory" and the like.
        if (error_.message.find("memory") != std::string::npos) {
            throw OutOfMemory();
        }
        throw PngError(error_.message);
    }

    static PngWriter& WriterOf(png_structp png) {
        return *static_cast<PngWriter*>(png_get_io_ptr(png));
    }

    static void OnWrite(png_structp png, png_bytep data, size_t length) {
        PngWriter& writer = WriterOf(png);
        try {
            writer.sink_(std::span<const uint8_t>(data, length));
            return;
        } catch (...) {
            writer.sinkFailure_ = std::current_exception();
        }
        png_error(png, "the file could not be written");
    }

    static void OnFlush(png_structp) {}

    ByteSink sink_;
    int32_t width_;
    int32_t height_;
    int32_t rowsWritten_ = 0;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    std::exception_ptr sinkFailure_;
    PngErrorText error_;
};

}  // namespace

std::unique_ptr<PictureEncoder> MakePngEncoder(ByteSink sink, int32_t width, int32_t height,
                                               const std::vector<PictureText>& texts) {
    if (width <= 0 || height <= 0) {
        throw std::invalid_argument("A PNG picture needs at least one pixel");
    }
    return std::make_unique<PngWriter>(std::move(sink), width, height, texts);
}

}  // namespace fractal
