// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefile/picture_reader.h"

#include <png.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>

#include "imagefile/picture_failures.h"
#include "imagefile/png_error_trap.h"
#include "imagefile/png_prelude.h"
#include "imagefile/request_texts.h"

namespace fractal {

namespace {

// Rows of a picture held at once are limited by what fits in memory; the
// row itself must be something a size_t can count.
size_t RowBytesOf(int32_t width) {
    return static_cast<size_t>(width) * kRgbBytesPerPixel;
}

// The band of the next `count` rows of a picture `width` wide, at most the
// `rowsLeft` still to read, sized for its samples but not yet read.
RgbPicture NextBand(int32_t width, int32_t rowsLeft, int32_t count) {
    RgbPicture band;
    band.width = width;
    band.height = std::max(0, std::min(count, rowsLeft));
    band.samples.resize(RowBytesOf(width) * static_cast<size_t>(band.height));
    return band;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// ---- PNG ----------------------------------------------------------------

// Ancillary chunks after the pixels are small in our files; these bounds
// keep a hostile file from making the library allocate or keep more.
constexpr png_alloc_size_t kChunkBytesMax = png_alloc_size_t{1} << 20;
constexpr png_uint_32 kChunksMax = 1000;

// libpng reads the stream from the signature to the first pixels as this
// program's own reader found it (png_prelude.h), with the text chunks left
// out, then the rest straight from the file. Every call into it is guarded
// (png_error_trap.h).
class PngReader final : public PictureReader {
  public:
    explicit PngReader(FileHandle file) : file_(std::move(file)) {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error_, OnPngError, OnPngWarning);
        if (png_ == nullptr) {
            throw OutOfMemory();
        }
        try {
            Start();
        } catch (...) {
            png_destroy_read_struct(&png_, &info_, nullptr);
            throw;
        }
    }

    ~PngReader() override { png_destroy_read_struct(&png_, &info_, nullptr); }

    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    RgbPicture ReadRows(int32_t count) override {
        RequireRgb();
        RgbPicture band = NextBand(width_, height_ - rowsRead_, count);
        uint8_t* rows = band.samples.data();
        const size_t rowBytes = RowBytesOf(width_);
        Guarded([&] {
            for (int32_t row = 0; row < band.height; ++row) {
                png_read_row(png_, rows + static_cast<size_t>(row) * rowBytes, nullptr);
            }
        });
        rowsRead_ += band.height;
        return band;
    }

    // Pixel data left over after the last row, and any byte after the end
    // chunk, make the file damaged, as for a PPM file.
    void Finish() override {
        if (rowsRead_ != height_) {
            throw std::logic_error("PNG reading finished before its last row");
        }
        Guarded([&] { png_read_end(png_, nullptr); });
        if (std::fgetc(file_.get()) != EOF) {
            throw UnreadablePicture("is damaged: it goes on after its end");
        }
    }

  private:
    void Start() {
        std::array<png_byte, 8> signature{};
        if (std::fread(signature.data(), 1, signature.size(), file_.get()) != signature.size() ||
            png_sig_cmp(signature.data(), 0, signature.size()) != 0) {
            throw NotAPicture();
        }
        PngPrelude prelude = ReadPngPrelude(file_.get(), IsRecordedKey);
        start_ = std::move(prelude.start);
        texts_ = std::move(prelude.texts);
        Guarded([&] {
            info_ = png_create_info_struct(png_);
            if (info_ == nullptr) {
                png_error(png_, "out of memory");
            }
            png_set_read_fn(png_, this, OnRead);
            png_set_user_limits(png_, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
            png_set_chunk_malloc_max(png_, kChunkBytesMax);
            png_set_chunk_cache_max(png_, kChunksMax);
            png_set_crc_action(png_, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
            // What libpng would let pass with a warning, such as pixel data
            // beyond the last row, is damage here.
            png_set_benign_errors(png_, 0);
            // Texts after the pixels are never inflated.
            static constexpr png_byte kTextChunks[] = "tEXt\0zTXt\0iTXt";
            png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, kTextChunks, 3);
            png_read_info(png_, info_);
        });
        width_ = static_cast<int32_t>(png_get_image_width(png_, info_));
        height_ = static_cast<int32_t>(png_get_image_height(png_, info_));
    }

    void RequireRgb() const {
        if (png_get_bit_depth(png_, info_) != 8 ||
            png_get_color_type(png_, info_) != PNG_COLOR_TYPE_RGB ||
            png_get_interlace_type(png_, info_) != PNG_INTERLACE_NONE) {
            throw UnreadablePicture("is not an 8-bit RGB picture without interlacing");
        }
    }

    template <typename Call>
    void Guarded(const Call& call) {
        PngGuarded(png_, call, [this] { RaiseFailure(); });
    }

    [[noreturn]] void RaiseFailure() const {
        // libpng words its allocation failures "out of memory" and the like.
        if (error_.message.find("memory") != std::string::npos) {
            throw OutOfMemory();
        }
        throw UnreadablePicture("is damaged: " + error_.message);
    }

    // The start the prelude reader kept, then the file from where it left.
    static void OnRead(png_structp png, png_bytep data, size_t length) {
        auto& reader = *static_cast<PngReader*>(png_get_io_ptr(png));
        const size_t kept = std::min(length, reader.start_.size() - reader.started_);
        std::memcpy(data, reader.start_.data() + reader.started_, kept);
        reader.started_ += kept;
        if (std::fread(data + kept, 1, length - kept, reader.file_.get()) != length - kept) {
            png_error(png, "Read Error");
        }
    }

    FileHandle file_;
    std::vector<uint8_t> start_;
    size_t started_ = 0;  // bytes of start_ given to libpng
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    int32_t rowsRead_ = 0;
    PngErrorText error_;
};

// ---- PPM ----------------------------------------------------------------

// A header longer than this is not one of ours.
constexpr size_t kPpmHeaderMax = size_t{64} * 1024;

class PpmReader final : public PictureReader {
  public:
    explicit PpmReader(FileHandle file) : file_(std::move(file)) {
        Expect('P');
        Expect('6');
        width_ = Number();
        height_ = Number();
        if (Number() != 255) {
            throw UnreadablePicture("is not a PPM picture with maximum value 255");
        }
        // Exactly one blank ends the header.
        const int blank = Next();
        if (blank != ' ' && blank != '\n' && blank != '\t' && blank != '\r') {
            throw UnreadablePicture("is damaged: its header does not end in a blank");
        }
    }

    RgbPicture ReadRows(int32_t count) override {
        RgbPicture band = NextBand(width_, height_ - rowsRead_, count);
        if (std::fread(band.samples.data(), 1, band.samples.size(), file_.get()) !=
            band.samples.size()) {
            throw UnreadablePicture("ends before its last row");
        }
        rowsRead_ += band.height;
        return band;
    }

    void Finish() override {
        if (std::fgetc(file_.get()) != EOF) {
            throw UnreadablePicture("is damaged: it goes on after its last row");
        }
    }

  private:
    int Next() {
        if (++headerBytes_ > kPpmHeaderMax) {
            throw UnreadablePicture("is damaged: its header does not end");
        }
        return std::fgetc(file_.get());
    }

    void Expect(char wanted) {
        if (Next() != wanted) {
            throw NotAPicture();
        }
    }

    // Blanks and comment lines before a decimal number; a comment
    // "# key value" is kept as a text.
    int32_t Number() {
        int c = Next();
        while (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '#') {
            if (c == '#') {
                Comment();
            }
            c = Next();
        }
        int64_t value = 0;
        bool any = false;
        while (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            if (value > std::numeric_limits<int32_t>::max()) {
                throw UnreadablePicture("is damaged: a side of its header is too large");
            }
            any = true;
            c = Next();
        }
        if (!any || (c != ' ' && c != '\n' && c != '\t' && c != '\r')) {
            throw UnreadablePicture("is damaged: its header is not a PPM header");
        }
        std::ungetc(c, file_.get());
        --headerBytes_;
        return static_cast<int32_t>(value);
    }

    void Comment() {
        std::string line;
        for (int c = Next(); c != '\n'; c = Next()) {
            if (c == EOF) {
                throw UnreadablePicture("is damaged: its header does not end");
            }
            line += static_cast<char>(c);
        }
        if (line.starts_with(' ')) {
            const size_t space = line.find(' ', 1);
            if (space != std::string::npos) {
                texts_.push_back({line.substr(1, space - 1), line.substr(space + 1)});
            }
        }
    }

    FileHandle file_;
    size_t headerBytes_ = 0;
    int32_t rowsRead_ = 0;
};

}  // namespace

// A write sets the modification time to the kernel's clock, so bytes
// written over the file since it was opened show in it or in its size.
bool PictureReader::ChangedSinceOpened() const {
    struct stat now {};
    if (fd_ < 0) {
        return false;
    }
    return fstat(fd_, &now) != 0 || now.st_size != opened_.st_size ||
           now.st_mtim.tv_sec != opened_.st_mtim.tv_sec ||
           now.st_mtim.tv_nsec != opened_.st_mtim.tv_nsec;
}

std::unique_ptr<PictureReader> ReadPicture(std::FILE* file) {
    FileHandle handle(file);
    const int fd = fileno(handle.get());
    struct stat opened {};
    const bool regular = fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
    const int first = std::fgetc(handle.get());
    std::ungetc(first, handle.get());
    std::unique_ptr<PictureReader> reader;
    if (first == 'P') {
        reader = std::make_unique<PpmReader>(std::move(handle));
    } else {
        reader = std::make_unique<PngReader>(std::move(handle));
    }
    if (regular) {
        reader->fd_ = fd;
        reader->opened_ = opened;
    }
    return reader;
}

void ReadThrough(PictureReader& reader) {
    // About 4 MiB of samples at a time, however wide the picture.
    constexpr int64_t kCellsAtOnce = int64_t{1} << 20;
    const auto rows = static_cast<int32_t>(
        std::clamp<int64_t>(kCellsAtOnce / std::max(reader.width(), 1), 1, 256));
    while (reader.ReadRows(rows).height > 0) {
    }
    reader.Finish();
}

std::unique_ptr<PictureReader> OpenPicture(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        const int error = errno;
        const std::string reason = std::error_code(error, std::generic_category()).message();
        // The system ran short, not the file: no other file would fare better.
        if (error == EMFILE || error == ENFILE || error == ENOMEM) {
            throw UnopenablePicture(reason);
        }
        throw UnreadablePicture("cannot be opened: " + reason);
    }
    return ReadPicture(file);
}

}  // namespace fractal
