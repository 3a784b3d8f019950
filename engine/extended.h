// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <limits>

namespace fractal {

// Every plane coordinate, span, constant and iterate is an x87 double-extended
// value: 64-bit significand with explicit integer bit, 15-bit exponent.
using Extended = long double;

static_assert(std::numeric_limits<Extended>::radix == 2 &&
                  std::numeric_limits<Extended>::digits == 64 &&
                  std::numeric_limits<Extended>::max_exponent == 16384 &&
                  std::numeric_limits<Extended>::min_exponent == -16381,
              "long double must be the x87 80-bit extended format (build on x86-64 with GCC)");

}  // namespace fractal
