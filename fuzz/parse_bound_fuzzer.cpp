// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as the text of a bound field, read with either separator: the
// outcome must be the reference reading, and a rejection must be the
// conversion failure that names the whole text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "engine/bound_text.h"
#include "engine/failure.h"
#include "fuzz/property.h"
#include "fuzz/reference_bound.h"

namespace {

using fractal::Extended;
using fractal::fuzz::Require;

// The ten bytes of the x87 format; the padding after them is not part of the value.
bool SameValue(Extended a, Extended b) {
    return std::memcmp(&a, &b, 10) == 0;
}

void CheckParse(std::string_view text, std::string_view separator) {
    const std::optional<Extended> expected = fractal::fuzz::ReferenceBound(text, separator);
    try {
        const Extended value = fractal::ParseBound(text, separator);
        Require(expected.has_value(), "ParseBound accepts only bounds within range", text);
        Require(SameValue(value, *expected), "ParseBound gives the correctly rounded value", text);
    } catch (const fractal::Failure& failure) {
        Require(!expected.has_value(), "ParseBound rejects only non-bounds or beyond range", text);
        Require(failure.kind() == fractal::FailureKind::Conversion,
                "a rejected bound is a conversion failure", text);
        const std::string message =
            "'" + std::string(text) + "' is not a valid floating point value";
        Require(fractal::fuzz::SameCString(failure.what(), message),
                "the failure names the whole text", text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckParse(text, ",");
    CheckParse(text, ".");
    return 0;
}
