// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "engine/extended.h"
#include "engine/view_window.h"

namespace fractal {

// Text of a bound or constant field: general format with 15 significant
// digits, `separator` as the decimal separator. v must be finite.
std::string FormatBound(Extended v, std::string_view separator);

// The shortest text, with a full stop, that ParseBound(text, ".") reads
// back to exactly v, every bit of it, the sign of zero and subnormals
// included: "-2.3", "0.7", "1e-4950". For files that must give back the
// view they were made from, where FormatBound's 15 digits may not. v must
// be finite.
std::string ExactBoundText(Extended v);

// The four bounds of `view` as their exact texts, Xmin Xmax Ymin Ymax with
// single spaces between: how films and picture files write a view.
std::string ExactViewText(const ViewBounds& view);

// Reads a bound field: [blanks][sign][digits][separator digits][E[sign][digits]][blanks],
// with at least one digit before the exponent; E may be e, and an exponent
// without digits is 0.
// Throws the conversion failure naming the whole text when it does not fit
// that form or its value is beyond the extended range; values too small for
// the format become subnormal or zero.
Extended ParseBound(std::string_view text, std::string_view separator);

}  // namespace fractal
