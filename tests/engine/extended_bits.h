// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/extended.h"

namespace fractal::testing {

// The stored fields of an x87 extended value.
struct ExtendedBits {
    bool negative;
    unsigned biasedExponent;
    // The leading integer bit is stored explicitly, so 1.0 reads as 0x8000000000000000.
    uint64_t significand;
};

inline ExtendedBits BitsOf(Extended v) {
    unsigned char raw[sizeof(Extended)] = {};
    std::memcpy(raw, &v, sizeof(Extended));
    ExtendedBits bits{};
    std::memcpy(&bits.significand, raw, 8);
    // Bytes 8 and 9 hold sign and exponent, low byte first: -2 gives 0xC000, so negative with
    // exponent 0x4000. Any bytes past these are padding and stay unread.
    const unsigned top = raw[8] | (unsigned{raw[9]} << 8);
    bits.negative = (top & 0x8000u) != 0;
    bits.biasedExponent = top & 0x7FFFu;
    return bits;
}

}  // namespace fractal::testing
