// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fractal::ui {

// What the viewer's command line asks for, decided before any window or
// display exists.
struct ViewerCommandLine {
    bool openWindow = false;
    std::string picture;  // a picture file whose recorded view the window renders, if any
    std::string out;      // for standard output
    std::string err;      // for standard error
    int exitCode = 0;
};

// The name the viewer's own messages start with, as in "fractal: unexpected
// argument 'x'".
constexpr std::string_view kViewerName = "fractal";

// Exit statuses of the viewer, as fractal-render has them.
constexpr int kViewerExitFailure = 1;
constexpr int kViewerExitUsage = 2;

// The viewer has two options of its own, --help and --version, and takes
// one picture file (a name ending in .png or .ppm) to render the view it
// records; the toolkit's standard options (-platform NAME, -style STYLE,
// ...) are left to Qt. Anything else is refused.
ViewerCommandLine ReadViewerCommandLine(const std::vector<std::string>& args);

}  // namespace fractal::ui
