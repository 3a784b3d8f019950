// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace fractal {

// The `word` of each of `entries`, in order, as a message lists them:
// "a, b or c", with `last` (" or ", " или ") before the last one.
template <typename Entries, typename Word>
std::string WordList(const Entries& entries, Word word, std::string_view last) {
    std::string words;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) {
            words += i + 1 == entries.size() ? last : std::string_view(", ");
        }
        words += std::invoke(word, entries[i]);
    }
    return words;
}

}  // namespace fractal
