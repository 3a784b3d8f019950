// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace fractal {

enum class FractalKind { Mandelbrot, Julia, Julia2 };

// The escape bound each render command uses for its kind.
constexpr int32_t EscapeLimitFor(FractalKind kind) {
    return kind == FractalKind::Julia2 ? 100 : 10;
}

// The kind's name on the command line and in picture files.
constexpr std::string_view KindName(FractalKind kind) {
    switch (kind) {
        case FractalKind::Julia:
            return "julia";
        case FractalKind::Julia2:
            return "julia2";
        case FractalKind::Mandelbrot:
            break;
    }
    return "mandelbrot";
}

// The kind named exactly `name`, if any.
constexpr std::optional<FractalKind> KindFromName(std::string_view name) {
    for (const FractalKind kind :
         {FractalKind::Mandelbrot, FractalKind::Julia, FractalKind::Julia2}) {
        if (KindName(kind) == name) {
            return kind;
        }
    }
    return std::nullopt;
}

}  // namespace fractal
