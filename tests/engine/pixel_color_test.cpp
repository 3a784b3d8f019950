// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/pixel_color.h"

#include <gtest/gtest.h>

namespace fractal {
namespace {

// A result pairs the iteration count with whether the point escaped. Each channel is count times
// factor modulo 256, first factor in the lowest byte.
TEST(PixelColor, ChannelsAreLowBytesOfTheProducts) {
    struct Case {
        EscapeResult result;
        ColorFactors factors;
        TColor color;
        const char* why;
    };
    // In the last row the count acts as -1 modulo 256, so the factors' low bytes 0x00, 0xFF and
    // 0x03 become 0x00, 0x01 and 0xFD.
    const Case cases[] = {
        {{300, false}, {10, 5, 1}, 0, "not escaped is black"},
        {{7, false}, {-1, -1, -1}, 0, "whatever the factors"},
        {{3, true}, {10, 5, 1}, 0x0003'0F1E, "30, 15, 3 in the low three bytes"},
        {{26, true}, {10, 0, 0}, 4, "260 modulo 256"},
        {{77, true}, {256, 512, -256}, 0, "multiples of 256 are always 0"},
        {{1, true}, {-1, 0, 0}, 255, "negative factor wraps"},
        {{0, true}, {10, 5, 1}, 0, "escaped with count 0 is black"},
        {{1, true}, {10, 5, 1}, 0x0001'050A, "Mandelbrot (3, 1) with cap 0"},
        {{4294967295u, true},
         {-2147483647 - 1, 2147483647, 3},
         0x00FD'0100,
         "largest count and extreme factors do not overflow"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PixelColor(c.result, c.factors), c.color) << c.why;
    }
}

// The three low bytes differ, so swapped channels fail.
TEST(PixelColor, ChannelsComeOutOfTheirBytes) {
    // Red is the low byte: the order every picture writer relies on.
    EXPECT_EQ(RedOf(0x00123456), 0x56);
    EXPECT_EQ(GreenOf(0x00123456), 0x34);
    EXPECT_EQ(BlueOf(0x00123456), 0x12);
    // Shifting right by 16 alone leaves 0xFF00, so blue must also be cut to eight bits.
    EXPECT_EQ(BlueOf(0xFF000000u), 0) << "the top byte is no channel";
    // Packing and unpacking must agree on byte order.
    const TColor made = PixelColor({3, true}, {10, 5, 1});
    EXPECT_EQ(RedOf(made), 30);
    EXPECT_EQ(GreenOf(made), 15);
    EXPECT_EQ(BlueOf(made), 3);
}

}  // namespace
}  // namespace fractal
