// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace fractal::fuzz {

// Reads a text from the front, one piece at a time. The reference readers
// below are written with it, in a different shape from the engine's own
// scanners, so that a mistake shared by both is unlikely.
struct TextCursor {
    std::string_view rest;

    // Takes `piece` when the rest starts with it.
    bool Take(std::string_view piece) {
        if (piece.empty() || !rest.starts_with(piece)) {
            return false;
        }
        rest.remove_prefix(piece.size());
        return true;
    }

    // Takes the longest run of characters for which `belongs` holds.
    template <typename Predicate>
    std::string_view Run(Predicate belongs) {
        size_t n = 0;
        while (n < rest.size() && belongs(rest[n])) {
            ++n;
        }
        const std::string_view run = rest.substr(0, n);
        rest.remove_prefix(n);
        return run;
    }

    // Takes one character when it is among `choices`; returns it, or 0.
    char TakeOneOf(std::string_view choices) {
        if (rest.empty() || choices.find(rest.front()) == std::string_view::npos) {
            return 0;
        }
        const char taken = rest.front();
        rest.remove_prefix(1);
        return taken;
    }
};

inline bool IsDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}
inline bool IsBlank(char c) {
    return c == ' ';
}

}  // namespace fractal::fuzz
