// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fractal::fuzz {

// Ends the run as a sanitizer would, so libFuzzer keeps the input that broke
// the property as a crash artifact.
[[noreturn]] inline void Broken(const char* property, std::string_view text) {
    const int shown = static_cast<int>(std::min<size_t>(text.size(), 200));
    std::fprintf(stderr, "\nProperty broken: %s\nText (%zu bytes): '%.*s'\n", property, text.size(),
                 shown, text.data());
    std::abort();
}

// what() is a C string, so a NUL inside the text ends the message there, as
// it would for anything that shows the message.
inline bool SameCString(const char* shown, const std::string& message) {
    return std::string_view(shown) == std::string_view(message.c_str());
}

inline void Require(bool holds, const char* property, std::string_view text) {
    if (!holds) {
        Broken(property, text);
    }
}

}  // namespace fractal::fuzz
