// SPDX-License-Identifier: GPL-3.0-or-later
// The first ten bytes as an x87 extended value: whatever FormatBound writes
// for it, ParseBound reads, and the value read formats to the same text;
// ExactBoundText's text reads back to the very same bits.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "engine/bound_text.h"
#include "engine/failure.h"
#include "fuzz/property.h"

namespace {

using fractal::Extended;
using fractal::fuzz::Broken;
using fractal::fuzz::Require;

constexpr size_t kExtendedBytes = 10;

// Bytes 0-7 the significand, bytes 8-9 sign and biased exponent, little
// endian as the processor stores them. The explicit integer bit is set from
// the exponent, so that every input is a value arithmetic can produce rather
// than one of the encodings the processor refuses (unnormals, pseudo-
// denormals). Infinities and NaNs give nullopt: FormatBound never sees them.
std::optional<Extended> ExtendedFrom(const uint8_t* bytes) {
    std::array<uint8_t, sizeof(Extended)> raw{};
    std::copy(bytes, bytes + kExtendedBytes, raw.begin());
    const unsigned exponent = (raw[8] | (unsigned{raw[9]} << 8)) & 0x7FFFu;
    if (exponent == 0x7FFFu) {
        return std::nullopt;
    }
    raw[7] = static_cast<uint8_t>(exponent == 0 ? raw[7] & 0x7Fu : raw[7] | 0x80u);
    Extended value = 0;
    std::memcpy(&value, raw.data(), sizeof value);
    return value;
}

std::string WithFullStop(std::string text) {
    std::replace(text.begin(), text.end(), ',', '.');
    return text;
}

std::string CheckRoundTrip(Extended value, const std::string& separator) {
    std::string text = fractal::FormatBound(value, separator);
    Extended back = 0;
    try {
        back = fractal::ParseBound(text, separator);
    } catch (const fractal::Failure&) {
        Broken("ParseBound reads every text FormatBound writes", text);
    }
    Require(fractal::FormatBound(back, separator) == text,
            "the value read back formats to the same text", text);
    return text;
}

void CheckExactText(Extended value) {
    const std::string text = fractal::ExactBoundText(value);
    Extended back = 1;
    try {
        back = fractal::ParseBound(text, ".");
    } catch (const fractal::Failure&) {
        Broken("ParseBound reads every text ExactBoundText writes", text);
    }
    Require(std::memcmp(&back, &value, kExtendedBytes) == 0,
            "ExactBoundText's text reads back to the same bits", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kExtendedBytes) {
        return 0;
    }
    const std::optional<Extended> value = ExtendedFrom(data);
    if (!value) {
        return 0;
    }
    const std::string comma = CheckRoundTrip(*value, ",");
    const std::string fullStop = CheckRoundTrip(*value, ".");
    Require(WithFullStop(comma) == fullStop, "the separator is the only difference", fullStop);
    CheckExactText(*value);
    return 0;
}
