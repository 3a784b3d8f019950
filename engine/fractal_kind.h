// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace fractal {

enum class FractalKind { Mandelbrot, Julia, Julia2 };

// The escape bound each render command uses for its kind.
constexpr int32_t EscapeLimitFor(FractalKind kind) {
    return kind == FractalKind::Julia2 ? 100 : 10;
}

}  // namespace fractal
