// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/imagefile/jpeg_decode.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace fractal::jpeg_readback {

namespace {

// Decodes a JPEG stream in memory to RGB samples and turns a fatal library error into a message.
// The library reports such errors through a callback that must not return, so JumpBack jumps to
// the point set in Decompress, which then returns false. DecodeJpeg owns the library state and the
// trap, so both outlive the jump.
struct DecodeTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void JumpBack(j_common_ptr cinfo) {
    // The cast relies on manager being the first member of DecodeTrap.
    std::longjmp(reinterpret_cast<DecodeTrap*>(cinfo->err)->jump, 1);
}

// All library calls in one frame without destructors, as in the encoder.
bool Decompress(jpeg_decompress_struct& cinfo, DecodeTrap& trap, const std::vector<uint8_t>& bytes,
                DecodedJpeg& out) {
    cinfo.err = jpeg_std_error(&trap.manager);
    // Must follow jpeg_std_error, which fills in the default handler that ends the process.
    trap.manager.error_exit = JumpBack;
    if (setjmp(trap.jump) != 0) {
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    out.width = static_cast<int>(cinfo.output_width);
    out.height = static_cast<int>(cinfo.output_height);
    out.components = cinfo.num_components;
    const size_t rowBytes = static_cast<size_t>(cinfo.output_width) * 3;
    out.samples.resize(rowBytes * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.samples.data() + cinfo.output_scanline * rowBytes;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

}  // namespace

DecodedJpeg DecodeJpeg(const std::vector<uint8_t>& bytes) {
    DecodedJpeg out;
    jpeg_decompress_struct cinfo{};
    DecodeTrap trap{};
    if (!Decompress(cinfo, trap, bytes, out)) {
        char message[JMSG_LENGTH_MAX] = {};
        // The message is built from cinfo, so it is fetched before the destroy call.
        trap.manager.format_message(reinterpret_cast<j_common_ptr>(&cinfo), message);
        out.error = message;
    }
    jpeg_destroy_decompress(&cinfo);
    return out;
}

}  // namespace fractal::jpeg_readback
