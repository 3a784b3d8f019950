// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace fractal {

// The answer to --help: a synopsis of the option table under its headings,
// each option with its placeholders and default, then the kinds' default
// views and the exit statuses. fractal-render(1) holds the details.
std::string HelpText();

}  // namespace fractal
