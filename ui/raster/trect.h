// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace fractal::ui {

// Left/Top is one corner, Right/Bottom the other; never normalised, so
// Right < Left or Bottom < Top is meaningful (a band dragged up or left).
struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
};

}  // namespace fractal::ui
