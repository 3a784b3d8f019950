// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefile/jpeg_encoder.h"

#include <stdexcept>

#include "imagefile/jpeg_error_trap.h"
#include "imagefile/jpeg_memory_destination.h"
#include "imagefile/jpeg_settings.h"
#include "imagefile/picture_failures.h"

// Message codes; needs jpeglib.h first.
#include <jerror.h>

namespace fractal {

namespace {

static_assert(kMaxJpegSide == JPEG_MAX_DIMENSION);

size_t RowBytes(const RgbPicture& picture) {
    return static_cast<size_t>(picture.width) * kRgbBytesPerPixel;
}

void RequireWholeRows(const RgbPicture& picture) {
    if (picture.samples.size() != RowBytes(picture) * static_cast<size_t>(picture.height)) {
        throw std::invalid_argument("RgbPicture samples do not match its width and height");
    }
}

// Every library call happens inside this frame, so a fatal error's longjmp
// lands here. Nothing in it has a destructor, so the jump skips none; the
// caller releases the library's state either way. Returns false when the
// library jumped out.
bool Compress(jpeg_compress_struct& cinfo, JpegErrorTrap& trap, JpegMemoryDestination& destination,
              std::vector<uint8_t>& bytes, const RgbPicture& picture) {
    cinfo.err = InstallJpegErrorTrap(trap);
    if (setjmp(trap.jump) != 0) {
        return false;
    }
    jpeg_CreateCompress(&cinfo, JPEG_LIB_VERSION, sizeof cinfo);
    AttachJpegMemoryDestination(cinfo, destination, bytes);
    ApplyJpegSettings(cinfo, picture.width, picture.height);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // The library reads the row and never writes to it.
        JSAMPROW row =
            const_cast<JSAMPROW>(picture.samples.data() + cinfo.next_scanline * RowBytes(picture));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

Failure FailureAfterJump(const JpegErrorTrap& trap, const JpegMemoryDestination& destination) {
    if (destination.exhausted) {
        return StreamOutOfMemory();
    }
    if (trap.manager.msg_code == JERR_OUT_OF_MEMORY) {
        return OutOfMemory();
    }
    return JpegError(trap.manager.msg_code);
}

}  // namespace

std::vector<uint8_t> EncodeJpeg(const RgbPicture& picture) {
    if (picture.width <= 0 || picture.height <= 0) {
        return {};
    }
    RequireWholeRows(picture);
    std::vector<uint8_t> bytes;
    jpeg_compress_struct cinfo{};
    JpegErrorTrap trap{};
    JpegMemoryDestination destination{};
    const bool finished = Compress(cinfo, trap, destination, bytes, picture);
    jpeg_destroy(reinterpret_cast<j_common_ptr>(&cinfo));
    if (!finished) {
        // Give the partial stream back before building the message: after
        // an exhausted buffer, that memory is what the message needs.
        std::vector<uint8_t>().swap(bytes);
        throw FailureAfterJump(trap, destination);
    }
    return bytes;
}

}  // namespace fractal
