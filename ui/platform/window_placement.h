// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QSize>
#include <algorithm>

namespace fractal::ui {

// The top-left corner that centres a window of outer size `window` (frame
// included) on a screen of size `screen`, by integer division; a coordinate
// that would lie before the screen's edge is 0, so the window's top and
// left edges stay on the screen.
constexpr QPoint CentredOnScreen(QSize screen, QSize window) {
    return {std::max(0, (screen.width() - window.width()) / 2),
            std::max(0, (screen.height() - window.height()) / 2)};
}

}  // namespace fractal::ui
