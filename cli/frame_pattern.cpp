// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/frame_pattern.h"

#include <cctype>
#include <optional>

#include "engine/failure.h"

namespace fractal {

namespace {

// Reads a file name with one printf-style number field and writes the name of a given frame from
// it. ReadFramePattern splits the text at the field into the parts before and after, using
// NumberFieldAt to parse the field itself, and FramePath puts them back together around the padded
// number. The name is never handed to printf, so a field of another kind cannot reach it.
constexpr int32_t kMostDigits = 99;

Failure Wrong(const std::string& text, const std::string& why) {
    return {FailureKind::Conversion, "'" + text + "' " + why};
}

bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The field starting at text[at] (a "%"), when it is a number field: its
// digits, zeros, and the position after it.
struct Field {
    int32_t digits = 0;
    bool zeros = false;
    size_t end = 0;
};

std::optional<Field> NumberFieldAt(const std::string& text, size_t at) {
    Field field;
    size_t next = at + 1;
    if (next < text.size() && text[next] == '0') {
        field.zeros = true;
        ++next;
    }
    // Stops as soon as the width passes kMostDigits, which keeps a long run of digits from
    // overflowing: for %1000000d it ends at 100, and the check below refuses the field.
    while (next < text.size() && IsDigit(text[next]) && field.digits <= kMostDigits) {
        field.digits = field.digits * 10 + (text[next] - '0');
        ++next;
    }
    // A zero flag needs a width after it, so %0d is refused while %d and %05d pass. For %05d the
    // flag is set, digits is 5 and end lies just after the d.
    if (next >= text.size() || text[next] != 'd' || field.digits > kMostDigits ||
        (field.zeros && field.digits == 0)) {
        return std::nullopt;
    }
    field.end = next + 1;
    return field;
}

}  // namespace

FramePattern ReadFramePattern(const std::string& text) {
    FramePattern pattern;
    std::optional<Field> found;
    // Literal text goes to wherever this points: to before until the field is found, to after from
    // then on.
    std::string* part = &pattern.before;
    for (size_t at = 0; at < text.size();) {
        if (text[at] != '%') {
            *part += text[at++];
            continue;
        }
        // Tested before the number field, so %%05d is a percent sign followed by the plain text
        // 05d.
        if (at + 1 < text.size() && text[at + 1] == '%') {
            *part += '%';
            at += 2;
            continue;
        }
        const std::optional<Field> field = NumberFieldAt(text, at);
        if (!field) {
            throw Wrong(text,
                        "holds a % that starts no number field: write the frame number as %d "
                        "or %05d, and a percent sign as %%");
        }
        if (found) {
            throw Wrong(text, "has more than one number field: give one, such as %05d");
        }
        found = field;
        part = &pattern.after;
        at = field->end;
    }
    if (!found) {
        throw Wrong(text, "has no number field for the frame numbers, such as %05d");
    }
    pattern.digits = found->digits;
    pattern.zeros = found->zeros;
    return pattern;
}

std::string FramePath(const FramePattern& pattern, int32_t frame) {
    std::string number = std::to_string(frame);
    // The width is a minimum: with 5 digits and zeros, frame 42 gets three zeros and becomes
    // 00042, while frame 123456 is longer than the width and stays whole.
    if (number.size() < static_cast<size_t>(pattern.digits)) {
        number.insert(0, static_cast<size_t>(pattern.digits) - number.size(),
                      pattern.zeros ? '0' : ' ');
    }
    return pattern.before + number + pattern.after;
}

}  // namespace fractal
