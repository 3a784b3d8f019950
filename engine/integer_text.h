// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fractal {

// Reads [blanks]([+-]decimal | ($|x|X|0x|0X)hex) as a signed 32-bit integer.
// Decimal values must lie in the 32-bit signed range; hexadecimal values must
// fit in 32 bits and are taken as that bit pattern ($FFFFFFFF is -1).
// Throws the conversion failure naming the whole text otherwise.
int32_t ParseInteger(std::string_view text);

// Plain decimal: "-" for negatives, no leading zeros, no grouping.
std::string FormatInteger(int32_t value);

}  // namespace fractal
