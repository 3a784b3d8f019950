// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

namespace fractal::ui {

// The 24 x 24 picture of the default-settings button: a grey eight-pointed
// outline around a small yellow ball with a white highlight and olive and
// black shading, on silver. Every pixel of the bottom-left pixel's colour
// is transparent.
QImage DefaultSettingsGlyph();

}  // namespace fractal::ui
