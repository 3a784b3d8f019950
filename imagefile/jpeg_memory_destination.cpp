// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefile/jpeg_memory_destination.h"

#include <exception>
#include <type_traits>

// Message codes; needs jpeglib.h first.
#include <jerror.h>

namespace fractal {

namespace {

static_assert(std::is_standard_layout_v<JpegMemoryDestination>);

// First size of the buffer; it doubles whenever the library fills it, so a
// stream of n bytes costs about log2(n / 64 KiB) reallocations.
constexpr size_t kInitialBytes = size_t{64} * 1024;

JpegMemoryDestination& DestinationOf(j_compress_ptr cinfo) {
    return *reinterpret_cast<JpegMemoryDestination*>(cinfo->dest);
}

bool TryResize(std::vector<uint8_t>& bytes, size_t size) noexcept {
    if (size < bytes.size() || size > bytes.max_size()) {
        return false;
    }
    try {
        bytes.resize(size);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Hands the library the part of the buffer from `used` on, growing the buffer
// to `size` first. Does not return when it cannot grow.
void OfferFrom(j_compress_ptr cinfo, size_t used, size_t size) {
    JpegMemoryDestination& destination = DestinationOf(cinfo);
    std::vector<uint8_t>& bytes = *destination.bytes;
    if (!TryResize(bytes, size)) {
        destination.exhausted = true;
        cinfo->err->msg_code = JERR_OUT_OF_MEMORY;
        cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
    }
    destination.manager.next_output_byte = bytes.data() + used;
    destination.manager.free_in_buffer = bytes.size() - used;
}

void InitDestination(j_compress_ptr cinfo) {
    DestinationOf(cinfo).bytes->clear();
    OfferFrom(cinfo, 0, kInitialBytes);
}

// The library calls this only when the whole buffer is full.
boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
    const size_t used = DestinationOf(cinfo).bytes->size();
    OfferFrom(cinfo, used, used * 2);
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
    JpegMemoryDestination& destination = DestinationOf(cinfo);
    std::vector<uint8_t>& bytes = *destination.bytes;
    // Shrinking never allocates.
    bytes.resize(bytes.size() - destination.manager.free_in_buffer);
}

}  // namespace

void AttachJpegMemoryDestination(jpeg_compress_struct& cinfo, JpegMemoryDestination& destination,
                                 std::vector<uint8_t>& bytes) {
    destination.manager.init_destination = InitDestination;
    destination.manager.empty_output_buffer = EmptyOutputBuffer;
    destination.manager.term_destination = TermDestination;
    destination.manager.next_output_byte = nullptr;
    destination.manager.free_in_buffer = 0;
    destination.bytes = &bytes;
    destination.exhausted = false;
    cinfo.dest = &destination.manager;
}

}  // namespace fractal
