// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/option_table.h"

namespace fractal {

// What the words of a command line ask for.
struct OptionWords {
    GivenOptions given;
    // "--help" or "--version" when one of them came before any fault: the
    // words after it are not read.
    std::string_view answer;
};

// Reads `args` from left to right against the option table. An option
// takes its texts from the same word ("--out=a.png", "-oa.png") and from
// the words after it, up to its count or the next option; a word that
// starts with "-" and a letter or a second "-" is an option, so "-1.5" and
// "-.5" are values. When an option comes twice the last one counts. "--"
// ends the options: every word after it is a text. Throws the conversion
// failure with the message of the first fault: an unknown option, an
// option without its texts, a word no option takes, options that conflict.
OptionWords ReadOptionWords(const std::vector<std::string>& args);

// The known option nearest to `word` as a typing slip, or "" when none is
// near: "--iterations" for "--iteration", "--kind" for "-kind".
std::string NearestOption(std::string_view word);

}  // namespace fractal
