// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <memory>

namespace fractal::ui {

// The line the viewer ends with when it has no display to open.
inline constexpr char kNoDisplayMessage[] =
    "fractal: cannot open a display; fractal-render renders without one\n";

// Creates the application object. Where no display can be opened, Qt would
// print its diagnostics and abort; instead this prints kNoDisplayMessage
// alone on standard error and ends the process with status `noDisplayStatus`.
// Messages Qt logs while it starts are held back until it has started, then
// passed on in their order.
std::unique_ptr<QApplication> OpenApplication(int& argc, char** argv, int noDisplayStatus);

}  // namespace fractal::ui
