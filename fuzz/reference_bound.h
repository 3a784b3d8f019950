// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "engine/extended.h"
#include "fuzz/text_cursor.h"

namespace fractal::fuzz {

// What ParseBound must return for `text`, found another way: the text is
// recognised piece by piece, rewritten as a C-locale number with a full stop
// and given whole to strtold, which rounds correctly however many digits or
// however large an exponent it is given. nullopt means "rejected".
inline std::optional<Extended> ReferenceBound(std::string_view text, std::string_view separator) {
    TextCursor in{text};
    in.Run(IsBlank);
    std::string number;
    if (in.TakeOneOf("+-") == '-') {
        number += '-';
    }
    const std::string_view whole = in.Run(IsDecimalDigit);
    const std::string_view fraction = in.Take(separator) ? in.Run(IsDecimalDigit) : "";
    if (whole.empty() && fraction.empty()) {
        return std::nullopt;
    }
    number += whole.empty() ? std::string_view("0") : whole;
    number += '.';
    number += fraction;
    if (in.TakeOneOf("Ee") != 0) {
        number += 'e';
        if (in.TakeOneOf("+-") == '-') {
            number += '-';
        }
        const std::string_view exponent = in.Run(IsDecimalDigit);
        number += exponent.empty() ? std::string_view("0") : exponent;
    }
    in.Run(IsBlank);
    if (!in.rest.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const Extended value = std::strtold(number.c_str(), &end);
    if (end != number.c_str() + number.size() || std::isinf(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace fractal::fuzz
