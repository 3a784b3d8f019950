// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace fractal {

// The parser takes an argument that starts with "-" and anything but a digit
// for an option, so "-.5" would be read as an option "-.". No option here
// starts with "-" and a sign, dot or other non-letter, so such arguments are
// values: MarkValues marks them before parsing and Unmarked takes the mark
// off every text the parser hands back.
std::vector<std::string> MarkValues(const std::vector<std::string>& args);

std::string Unmarked(std::string text);

}  // namespace fractal
