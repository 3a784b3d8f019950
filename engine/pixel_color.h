// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "engine/escape_time.h"

namespace fractal {

// 0x00BBGGRR, red in the low byte; black is 0.
using TColor = uint32_t;

// The channels of a TColor, for every writer of pictures and bitmaps.
constexpr uint8_t RedOf(TColor color) {
    return static_cast<uint8_t>(color & 0xFFu);
}
constexpr uint8_t GreenOf(TColor color) {
    return static_cast<uint8_t>((color >> 8) & 0xFFu);
}
constexpr uint8_t BlueOf(TColor color) {
    return static_cast<uint8_t>((color >> 16) & 0xFFu);
}

struct ColorFactors {
    int32_t RedFactor = 0;
    int32_t GreenFactor = 0;
    int32_t BlueFactor = 0;
};

// Low 8 bits of the 32-bit two's-complement product n * factor, computed in
// unsigned arithmetic so that no product can overflow.
constexpr uint32_t ChannelOf(uint32_t n, int32_t factor) {
    return (n * static_cast<uint32_t>(factor)) & 0xFFu;
}

constexpr TColor PixelColor(EscapeResult result, ColorFactors factors) {
    if (!result.Escaped) {
        return 0;
    }
    const uint32_t n = result.EscapeCount;
    const uint32_t R = ChannelOf(n, factors.RedFactor);
    const uint32_t G = ChannelOf(n, factors.GreenFactor);
    const uint32_t B = ChannelOf(n, factors.BlueFactor);
    return R + 256 * G + 65536 * B;
}

}  // namespace fractal
