// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/imagefile/jpeg_segments.h"

namespace fractal::jpeg_readback {

namespace {

// Reads a JPEG stream marker by marker and records each segment, stopping at EOI or at the first
// thing out of place. WalkJpegSegments keeps one position that moves past the marker, then past
// the length and payload, and after SOS past the entropy-coded data as well. Failures are not
// thrown: the walk returns with its error text set and the segments found so far, so a caller has
// to look at the error before trusting the list.
bool IsRestart(uint8_t marker) {
    return marker >= 0xD0 && marker <= 0xD7;
}

// These markers have no length field. Leaving one out would make the walk take the two bytes after
// it for a length and lose its place.
bool StandsAlone(uint8_t marker) {
    return marker == 0x01 || marker == kSOI || marker == kEOI || IsRestart(marker);
}

// Skips entropy-coded data: 0xFF 0x00 is a stuffed data byte and RSTn may
// appear inside it; any other 0xFF starts the next marker.
size_t SkipEntropyData(const std::vector<uint8_t>& bytes, size_t pos, JpegWalk& walk) {
    const size_t start = pos;
    // Each decision needs two bytes, so a single last byte is left unread and the caller then
    // reports that the stream ended before EOI.
    while (pos + 1 < bytes.size()) {
        if (bytes[pos] != 0xFF) {
            ++pos;
        } else if (bytes[pos + 1] == 0x00) {
            pos += 2;
        } else if (IsRestart(bytes[pos + 1])) {
            ++walk.restartMarkers;
            pos += 2;
        } else {
            break;
        }
    }
    // Stuffed zeros and restart markers are counted too, and the sum runs on over every scan of
    // the stream.
    walk.entropyBytes += pos - start;
    return pos;
}

}  // namespace

JpegWalk WalkJpegSegments(const std::vector<uint8_t>& bytes) {
    JpegWalk walk;
    size_t pos = 0;
    while (true) {
        if (pos + 1 >= bytes.size()) {
            walk.error = "stream ends at " + std::to_string(pos) + " before EOI";
            return walk;
        }
        if (bytes[pos] != 0xFF) {
            walk.error = "no marker at " + std::to_string(pos);
            return walk;
        }
        const uint8_t marker = bytes[pos + 1];
        pos += 2;
        // Both sides are true only for an SOI that comes first. A stream opening with DQT gives
        // true against false, a second SOI gives false against true, and both are errors.
        if (walk.segments.empty() != (marker == kSOI)) {
            walk.error = "SOI is not exactly the first marker";
            return walk;
        }
        if (StandsAlone(marker)) {
            walk.segments.push_back({marker, {}});
            if (marker == kEOI) {
                if (pos != bytes.size()) {
                    walk.error = std::to_string(bytes.size() - pos) + " bytes after EOI";
                }
                return walk;
            }
            continue;
        }
        if (pos + 2 > bytes.size()) {
            walk.error = "segment length cut off at " + std::to_string(pos);
            return walk;
        }
        // The length is big-endian and counts its own two bytes: 0x00 0x43 is 67, which leaves a
        // payload of 65.
        const size_t length = size_t{bytes[pos]} << 8 | bytes[pos + 1];
        // A length of 0 or 1 would put the payload's end before its beginning in the copy below.
        if (length < 2 || pos + length > bytes.size()) {
            walk.error = "segment at " + std::to_string(pos) + " runs past the end";
            return walk;
        }
        walk.segments.push_back({marker,
                                 {bytes.begin() + static_cast<ptrdiff_t>(pos + 2),
                                  bytes.begin() + static_cast<ptrdiff_t>(pos + length)}});
        pos += length;
        if (marker == kSOS) {
            pos = SkipEntropyData(bytes, pos, walk);
        }
    }
}

std::vector<uint8_t> MarkersOf(const JpegWalk& walk) {
    std::vector<uint8_t> markers;
    for (const JpegSegment& segment : walk.segments) {
        markers.push_back(segment.marker);
    }
    return markers;
}

}  // namespace fractal::jpeg_readback
