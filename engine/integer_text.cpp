// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/integer_text.h"

#include <optional>

#include "engine/failure.h"

namespace fractal {

namespace {

// Converts text to a 32-bit integer and back. ParseInteger drops leading spaces, lets
// HexPrefixLength choose the base and hands what remains to ParseHex or ParseDecimal. Both report
// bad text as an empty optional, so ParseInteger has a single throw, which quotes the whole input
// with its spaces.
std::optional<int> HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return std::nullopt;
}

// Length of the hexadecimal prefix at the start of `rest`, or 0.
size_t HexPrefixLength(std::string_view rest) {
    if (rest.starts_with("0x") || rest.starts_with("0X")) {
        return 2;
    }
    if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X')) {
        return 1;
    }
    // A signed hexadecimal such as -$10 also ends here and is then refused as decimal at the $.
    return 0;
}

std::optional<int32_t> ParseHex(std::string_view digits) {
    // Reached by a prefix with nothing after it, such as a lone $.
    if (digits.empty()) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (const char c : digits) {
        const std::optional<int> d = HexDigitValue(c);
        if (!d) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<uint64_t>(*d);
        // Testing after every digit keeps value under 2^36, so long input cannot wrap around,
        // while extra leading zeros are still accepted.
        if (value > 0xFFFFFFFFu) {
            return std::nullopt;
        }
    }
    // The 32 bits are reinterpreted as signed: $FFFFFFFF gives -1 and $80000000 gives -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

std::optional<int32_t> ParseDecimal(std::string_view rest) {
    bool negative = false;
    if (rest.starts_with('+') || rest.starts_with('-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    if (rest.empty()) {
        return std::nullopt;
    }
    // The negative range reaches one further, so -2147483648 parses but 2147483648 does not. The
    // sum is held in 64 bits, where negating it cannot overflow.
    const int64_t limit = negative ? 2147483648LL : 2147483647LL;
    int64_t value = 0;
    for (const char c : rest) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
        if (value > limit) {
            return std::nullopt;
        }
    }
    return static_cast<int32_t>(negative ? -value : value);
}

}  // namespace

int32_t ParseInteger(std::string_view text) {
    std::string_view rest = text;
    while (rest.starts_with(' ')) {
        rest.remove_prefix(1);
    }
    const size_t prefix = HexPrefixLength(rest);
    const std::optional<int32_t> value =
        prefix > 0 ? ParseHex(rest.substr(prefix)) : ParseDecimal(rest);
    if (!value) {
        throw InvalidIntegerText(text);
    }
    return *value;
}

std::string FormatInteger(int32_t value) {
    return std::to_string(value);
}

}  // namespace fractal
