// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/bound_text.h"

#include <locale.h>
#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "engine/failure.h"

namespace fractal {

namespace {

// ---- writing -------------------------------------------------------------

struct DecimalDigits {
    std::string digits;  // significant digits, no trailing zeros
    int exponent = 0;    // |v| = 0.digits * 10^exponent
};

// |v| rounded to 18 significant digits, then cut to 15 with the 16th digit
// deciding the last one: the two-stage rounding of the general format.
DecimalDigits FifteenDigits(Extended magnitude) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                      std::chars_format::scientific, 17);
    const std::string_view text(buffer.data(), static_cast<size_t>(result.ptr - buffer.data()));
    // text is "d.ddddddddddddddddde[+-]xx"
    std::string eighteen;
    eighteen += text[0];
    eighteen.append(text.substr(2, 17));
    const size_t e = text.find('e');
    int exponent10 = 0;
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                    exponent10);

    DecimalDigits out;
    out.exponent = exponent10 + 1;
    out.digits = eighteen.substr(0, 15);
    if (eighteen[15] >= '5') {
        int i = 14;
        while (i >= 0 && out.digits[static_cast<size_t>(i)] == '9') {
            out.digits[static_cast<size_t>(i)] = '0';
            --i;
        }
        if (i < 0) {
            out.digits.insert(out.digits.begin(), '1');
            out.digits.pop_back();
            ++out.exponent;
        } else {
            ++out.digits[static_cast<size_t>(i)];
        }
    }
    while (out.digits.size() > 1 && out.digits.back() == '0') {
        out.digits.pop_back();
    }
    return out;
}

std::string ScientificForm(const DecimalDigits& d, std::string_view separator) {
    std::string text(1, d.digits[0]);
    if (d.digits.size() > 1) {
        text += separator;
        text.append(d.digits, 1);
    }
    text += 'E';
    text += std::to_string(d.exponent - 1);
    return text;
}

std::string FixedForm(const DecimalDigits& d, std::string_view separator) {
    if (d.exponent <= 0) {
        std::string text = "0";
        text += separator;
        text.append(static_cast<size_t>(-d.exponent), '0');
        return text + d.digits;
    }
    const auto whole = static_cast<size_t>(d.exponent);
    if (d.digits.size() <= whole) {
        return d.digits + std::string(whole - d.digits.size(), '0');
    }
    std::string text = d.digits.substr(0, whole);
    text += separator;
    return text + d.digits.substr(whole);
}

// ---- reading -------------------------------------------------------------

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

struct Scanned {
    bool negative = false;
    std::string digits;          // integer and fraction digits as one integer
    int64_t fractionDigits = 0;  // digits read after the separator
    int64_t exponent = 0;        // saturated, beyond any meaningful range
};

constexpr int64_t kExponentSaturation = 1'000'000'000;

// The parts of a bound's text; none when it does not have that form.
std::optional<Scanned> Scan(std::string_view text, std::string_view separator) {
    Scanned out;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && text[i] == ' ') {
        ++i;
    }
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        out.negative = text[i] == '-';
        ++i;
    }
    bool anyDigit = false;
    while (i < n && IsDigit(text[i])) {
        out.digits += text[i++];
        anyDigit = true;
    }
    if (!separator.empty() && text.substr(i, separator.size()) == separator) {
        i += separator.size();
        while (i < n && IsDigit(text[i])) {
            out.digits += text[i++];
            ++out.fractionDigits;
            anyDigit = true;
        }
    }
    if (!anyDigit) {
        return std::nullopt;
    }
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            ++i;
        }
        while (i < n && IsDigit(text[i])) {
            if (out.exponent < kExponentSaturation) {
                out.exponent = out.exponent * 10 + (text[i] - '0');
            }
            ++i;
        }
        if (negativeExponent) {
            out.exponent = -out.exponent;
        }
    }
    while (i < n && text[i] == ' ') {
        ++i;
    }
    if (i != n) {
        return std::nullopt;
    }
    return out;
}

locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// Correctly rounded value of the scanned digits; none when it is beyond the
// extended range.
std::optional<Extended> Evaluate(const Scanned& s) {
    const Extended zero = s.negative ? -0.0L : 0.0L;
    const size_t first = s.digits.find_first_not_of('0');
    if (first == std::string::npos) {
        return zero;
    }
    const std::string_view significant = std::string_view(s.digits).substr(first);
    const int64_t scale = s.exponent - s.fractionDigits;
    // value = 0.significant * 10^leading
    const int64_t leading = static_cast<int64_t>(significant.size()) + scale;
    constexpr int64_t kAboveMax = 4934;   // 10^4933 > largest extended (1.19e4932)
    constexpr int64_t kBelowMin = -4952;  // 10^-4952 < half the smallest subnormal
    if (leading > kAboveMax) {
        return std::nullopt;
    }
    if (leading < kBelowMin) {
        return zero;
    }
    std::string canonical(significant);
    canonical += 'e';
    canonical += std::to_string(scale);
    // The text is digits and an exponent only, so all of it converts; an
    // overflow shows as an infinity, and an underflow's subnormal or zero is
    // the value wanted, so errno says nothing more.
    const Extended magnitude = strtold_l(canonical.c_str(), nullptr, CLocale());
    if (std::isinf(magnitude)) {
        return std::nullopt;
    }
    return s.negative ? -magnitude : magnitude;
}

}  // namespace

std::string FormatBound(Extended v, std::string_view separator) {
    if (!std::isfinite(v)) {
        throw FloatingOverflow();
    }
    if (v == 0) {
        return "0";
    }
    const DecimalDigits d = FifteenDigits(std::fabs(v));
    std::string text = std::signbit(v) ? "-" : "";
    if (d.exponent > 15 || d.exponent < -3) {
        return text + ScientificForm(d, separator);
    }
    return text + FixedForm(d, separator);
}

std::string ExactBoundText(Extended v) {
    if (!std::isfinite(v)) {
        throw FloatingOverflow();
    }
    // Without a format, to_chars gives the shortest digits that read back
    // exactly under round to nearest, which ParseBound's reading is.
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v);
    return {buffer.data(), result.ptr};
}

std::string ExactViewText(const ViewBounds& view) {
    return ExactBoundText(view.Xmin) + " " + ExactBoundText(view.Xmax) + " " +
           ExactBoundText(view.Ymin) + " " + ExactBoundText(view.Ymax);
}

Extended ParseBound(std::string_view text, std::string_view separator) {
    const std::optional<Scanned> scanned = Scan(text, separator);
    const std::optional<Extended> value = scanned ? Evaluate(*scanned) : std::nullopt;
    if (!value) {
        throw InvalidFloatText(text);
    }
    return *value;
}

}  // namespace fractal
