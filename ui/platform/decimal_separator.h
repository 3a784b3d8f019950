// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

namespace fractal::ui {

// The decimal separator of the user's locale as UTF-8, a full stop when the
// locale gives none. Read afresh on every call, so a change of the regional
// settings takes effect at the next read.
std::string LocaleDecimalSeparator();

// Where the window reads the separator from; tests stand in for the locale.
using SeparatorSource = std::function<std::string()>;

}  // namespace fractal::ui
