// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/platform/tick_counter.h"

#include <chrono>

namespace fractal::ui {

// Reads the steady clock, which changes to the system time do not move, and keeps its millisecond
// count modulo 2^32.
uint32_t SteadyTickCount() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

}  // namespace fractal::ui
