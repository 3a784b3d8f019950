// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>

namespace fractal::ui {

// A 32-bit millisecond count that only grows and wraps to 0 after 2^32.
using TickSource = std::function<uint32_t()>;

// Milliseconds of the steady clock, truncated to 32 bits.
uint32_t SteadyTickCount();

// End minus start modulo 2^32: the true time even across a wrap.
constexpr uint32_t ElapsedTicks(uint32_t start, uint32_t end) {
    return end - start;
}

}  // namespace fractal::ui
