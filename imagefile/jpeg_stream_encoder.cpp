// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefile/jpeg_stream_encoder.h"

#include <array>
#include <exception>
#include <stdexcept>
#include <type_traits>

#include "imagefile/jpeg_error_trap.h"
#include "imagefile/jpeg_settings.h"
#include "imagefile/picture_failures.h"

// Message codes; needs jpeglib.h first.
#include <jerror.h>

namespace fractal {

namespace {

constexpr size_t kPieceBytes = size_t{64} * 1024;

class JpegStreamWriter;

// The library sees only `manager`; the callbacks find the rest behind it.
struct SinkDestination {
    jpeg_destination_mgr manager;
    JpegStreamWriter* writer;
    std::array<JOCTET, kPieceBytes> buffer;
};
static_assert(std::is_standard_layout_v<SinkDestination>);

// The one JPEG driver, for files and, through a memory sink, for
// EncodeJpeg. Every library call runs inside Guarded(), whose frame holds
// the setjmp that a fatal error jumps back to; no C++ exception passes
// through the library's frames.
class JpegStreamWriter final : public PictureEncoder {
  public:
    JpegStreamWriter(ByteSink sink, int32_t width, int32_t height)
        : sink_(std::move(sink)), width_(width), height_(height) {
        destination_.manager.init_destination = InitDestination;
        destination_.manager.empty_output_buffer = EmptyOutputBuffer;
        destination_.manager.term_destination = TermDestination;
        destination_.writer = this;
        cinfo_.err = InstallJpegErrorTrap(trap_);
        try {
            Guarded([&] {
                jpeg_CreateCompress(&cinfo_, JPEG_LIB_VERSION, sizeof cinfo_);
                cinfo_.dest = &destination_.manager;
                ApplyJpegSettings(cinfo_, width_, height_);
                jpeg_start_compress(&cinfo_, TRUE);
            });
        } catch (...) {
            jpeg_destroy(reinterpret_cast<j_common_ptr>(&cinfo_));
            throw;
        }
    }

    ~JpegStreamWriter() override { jpeg_destroy(reinterpret_cast<j_common_ptr>(&cinfo_)); }

    JpegStreamWriter(const JpegStreamWriter&) = delete;
    JpegStreamWriter& operator=(const JpegStreamWriter&) = delete;

    void WriteRows(const RgbPicture& band) override {
        RequireBandFits(band, width_, height_ - static_cast<int32_t>(cinfo_.next_scanline), "JPEG");
        const size_t rowBytes = static_cast<size_t>(width_) * kRgbBytesPerPixel;
        Guarded([&] {
            for (int32_t row = 0; row < band.height; ++row) {
                // The library reads the row and never writes to it.
                JSAMPROW samples = const_cast<JSAMPROW>(band.samples.data() + row * rowBytes);
                jpeg_write_scanlines(&cinfo_, &samples, 1);
            }
        });
    }

    void Finish() override {
        if (static_cast<int32_t>(cinfo_.next_scanline) != height_) {
            throw std::logic_error("JPEG finished before its last row");
        }
        Guarded([&] { jpeg_finish_compress(&cinfo_); });
    }

  private:
    template <typename Call>
    void Guarded(const Call& call) {
        if (setjmp(trap_.jump) != 0) {
            RaiseFailure();
        }
        call();
    }

    [[noreturn]] void RaiseFailure() const {
        if (sinkFailure_) {
            std::rethrow_exception(sinkFailure_);
        }
        if (trap_.manager.msg_code == JERR_OUT_OF_MEMORY) {
            throw OutOfMemory();
        }
        throw JpegError(trap_.manager.msg_code);
    }

    static SinkDestination& DestinationOf(j_compress_ptr cinfo) {
        return *reinterpret_cast<SinkDestination*>(cinfo->dest);
    }

    // Hands the first `size` bytes of the buffer to the sink; a failure of
    // the sink is kept and leaves through the error trap.
    static void Pass(j_compress_ptr cinfo, size_t size) {
        SinkDestination& destination = DestinationOf(cinfo);
        bool failed = false;
        try {
            destination.writer->sink_(std::span<const uint8_t>(destination.buffer.data(), size));
        } catch (...) {
            destination.writer->sinkFailure_ = std::current_exception();
            failed = true;
        }
        if (failed) {
            cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
        }
        destination.manager.next_output_byte = destination.buffer.data();
        destination.manager.free_in_buffer = destination.buffer.size();
    }

    static void InitDestination(j_compress_ptr cinfo) {
        SinkDestination& destination = DestinationOf(cinfo);
        destination.manager.next_output_byte = destination.buffer.data();
        destination.manager.free_in_buffer = destination.buffer.size();
    }

    // The library calls this only when the whole buffer is full.
    static boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
        Pass(cinfo, DestinationOf(cinfo).buffer.size());
        return TRUE;
    }

    static void TermDestination(j_compress_ptr cinfo) {
        SinkDestination& destination = DestinationOf(cinfo);
        Pass(cinfo, destination.buffer.size() - destination.manager.free_in_buffer);
    }

    ByteSink sink_;
    int32_t width_;
    int32_t height_;
    jpeg_compress_struct cinfo_{};
    JpegErrorTrap trap_{};
    SinkDestination destination_{};
    std::exception_ptr sinkFailure_;
};

}  // namespace

std::unique_ptr<PictureEncoder> MakeJpegStreamEncoder(ByteSink sink, int32_t width,
                                                      int32_t height) {
    if (width <= 0 || height <= 0) {
        throw std::invalid_argument("A JPEG picture needs at least one pixel");
    }
    return std::make_unique<JpegStreamWriter>(std::move(sink), width, height);
}

}  // namespace fractal
