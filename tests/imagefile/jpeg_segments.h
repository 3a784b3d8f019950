// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A marker walker of the tests' own, so that what the encoder wrote is read
// back from the bytes and not from the library that wrote them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fractal::jpeg_readback {

constexpr uint8_t kSOI = 0xD8;
constexpr uint8_t kAPP0 = 0xE0;
constexpr uint8_t kDQT = 0xDB;
constexpr uint8_t kSOF0 = 0xC0;
constexpr uint8_t kDHT = 0xC4;
constexpr uint8_t kSOS = 0xDA;
constexpr uint8_t kEOI = 0xD9;

struct JpegSegment {
    uint8_t marker = 0;            // the byte after 0xFF
    std::vector<uint8_t> payload;  // after the length field; empty for SOI and EOI
};

struct JpegWalk {
    std::vector<JpegSegment> segments;
    size_t entropyBytes = 0;    // bytes of entropy-coded data after SOS
    size_t restartMarkers = 0;  // RSTn markers met inside that data
    std::string error;          // empty when the stream is well formed
};

// Walks a stream from SOI to EOI. Anything that is not a marker where one
// must be, a segment running past the end, or bytes after EOI is an error.
JpegWalk WalkJpegSegments(const std::vector<uint8_t>& bytes);

// The markers of the walk in order, for a compact comparison.
std::vector<uint8_t> MarkersOf(const JpegWalk& walk);

}  // namespace fractal::jpeg_readback
