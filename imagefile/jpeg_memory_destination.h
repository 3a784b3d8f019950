// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Internal to the JPEG encoder: a libjpeg destination manager that collects
// the encoded bytes in a growing std::vector.

#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace fractal {

// The library only ever sees `manager`; the callbacks find the rest behind
// it. `bytes` must outlive the compression. When the vector cannot grow,
// `exhausted` is set and the library's fatal-error routine is called, so the
// failure leaves through the error trap and never as an exception through
// the library's frames.
struct JpegMemoryDestination {
    jpeg_destination_mgr manager;
    std::vector<uint8_t>* bytes;
    bool exhausted;
};

// Makes `destination` the compress object's destination, collecting into
// `bytes` (cleared first). After jpeg_finish_compress `bytes` holds exactly
// the encoded stream.
void AttachJpegMemoryDestination(jpeg_compress_struct& cinfo, JpegMemoryDestination& destination,
                                 std::vector<uint8_t>& bytes);

}  // namespace fractal
