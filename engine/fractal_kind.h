// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/word_list.h"

namespace fractal {

enum class FractalKind { Mandelbrot, Julia, Julia2 };

// The escape bound each render command uses for its kind.
constexpr int32_t EscapeLimitFor(FractalKind kind) {
    return kind == FractalKind::Julia2 ? 100 : 10;
}

struct KindEntry {
    FractalKind kind;
    std::string_view name;  // on the command line and in picture files
};

// Every kind with its name, in the order the program lists them.
inline constexpr std::array<KindEntry, 3> kKinds{{
    {FractalKind::Mandelbrot, "mandelbrot"},
    {FractalKind::Julia, "julia"},
    {FractalKind::Julia2, "julia2"},
}};

constexpr std::string_view KindName(FractalKind kind) {
    for (const KindEntry& entry : kKinds) {
        if (entry.kind == kind) {
            return entry.name;
        }
    }
    return {};
}

// The kind named exactly `name`, if any.
constexpr std::optional<FractalKind> KindFromName(std::string_view name) {
    for (const KindEntry& entry : kKinds) {
        if (entry.name == name) {
            return entry.kind;
        }
    }
    return std::nullopt;
}

// "mandelbrot, julia or julia2", for messages that list them.
inline std::string KindNamesInWords() {
    return WordList(kKinds, &KindEntry::name, " or ");
}

}  // namespace fractal
