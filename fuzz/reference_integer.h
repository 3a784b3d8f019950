// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

#include "fuzz/text_cursor.h"

namespace fractal::fuzz {

// Reads an integer text the slow, obvious way, to give the fuzzer an expected value.
// ReferenceInteger strips leading blanks, picks hexadecimal or decimal by the prefix and requires
// the digits to reach the end of the text. The chosen reader then drops leading zeros and checks
// the range on the digits themselves, so the conversion cannot overflow.
inline bool IsHexDigit(char c) {
    return IsDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

inline std::string_view WithoutLeadingZeros(std::string_view digits) {
    const size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view() : digits.substr(first);
}

// Hexadecimal digits as a 32-bit pattern: at most eight significant digits.
inline std::optional<int32_t> ReferenceHex(std::string_view digits) {
    // All zeros leave nothing here; from_chars then fails and pattern keeps its 0.
    const std::string_view significant = WithoutLeadingZeros(digits);
    if (significant.size() > 8) {
        return std::nullopt;
    }
    uint32_t pattern = 0;
    std::from_chars(significant.data(), significant.data() + significant.size(), pattern, 16);
    // The top bit becomes the sign: FFFFFFFF gives -1.
    return static_cast<int32_t>(pattern);
}

// Decimal digits within the signed 32-bit range, decided by comparing the
// digit strings before any arithmetic.
inline std::optional<int32_t> ReferenceDecimal(std::string_view digits, bool negative) {
    const std::string_view significant = WithoutLeadingZeros(digits);
    const std::string_view limit = negative ? "2147483648" : "2147483647";
    // At equal length, text order is numeric order: 2147483648 is refused, but passes with a
    // minus.
    if (significant.size() > limit.size() ||
        (significant.size() == limit.size() && significant > limit)) {
        return std::nullopt;
    }
    // 64 bits, because 2147483648 must be held before it is negated.
    int64_t magnitude = 0;
    std::from_chars(significant.data(), significant.data() + significant.size(), magnitude);
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

// What ParseInteger must return for `text`; nullopt means "rejected".
inline std::optional<int32_t> ReferenceInteger(std::string_view text) {
    TextCursor in{text};
    in.Run(IsBlank);
    // Tried before the decimal digits, which would take the 0 of 0x1F and stop at x. A sign before
    // a prefix is rejected.
    const bool hex = in.Take("0x") || in.Take("0X") || in.TakeOneOf("$xX") != 0;
    if (hex) {
        const std::string_view digits = in.Run(IsHexDigit);
        if (digits.empty() || !in.rest.empty()) {
            return std::nullopt;
        }
        return ReferenceHex(digits);
    }
    const bool negative = in.TakeOneOf("+-") == '-';
    const std::string_view digits = in.Run(IsDecimalDigit);
    if (digits.empty() || !in.rest.empty()) {
        return std::nullopt;
    }
    return ReferenceDecimal(digits, negative);
}

}  // namespace fractal::fuzz
