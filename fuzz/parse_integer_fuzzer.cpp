// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as the text of an integer field: the outcome must be the
// reference reading, a rejection the conversion failure naming the whole
// text, and an accepted value must survive FormatInteger and back.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/failure.h"
#include "engine/integer_text.h"
#include "fuzz/property.h"
#include "fuzz/reference_integer.h"

namespace {

using fractal::fuzz::Require;

void CheckParse(std::string_view text) {
    const std::optional<int32_t> expected = fractal::fuzz::ReferenceInteger(text);
    try {
        const int32_t value = fractal::ParseInteger(text);
        Require(expected.has_value(), "ParseInteger accepts only 32-bit integer texts", text);
        Require(value == *expected, "ParseInteger gives the value the text spells", text);
        Require(fractal::ParseInteger(fractal::FormatInteger(value)) == value,
                "FormatInteger writes a text that reads back as the same value", text);
    } catch (const fractal::Failure& failure) {
        Require(!expected.has_value(), "ParseInteger rejects only non-integers", text);
        Require(failure.kind() == fractal::FailureKind::Conversion,
                "a rejected integer is a conversion failure", text);
        const std::string message = "'" + std::string(text) + "' is not a valid integer value";
        Require(fractal::fuzz::SameCString(failure.what(), message),
                "the failure names the whole text", text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckParse(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
