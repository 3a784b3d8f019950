// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QSlider;

namespace fractal::ui {

// Gives `slider` a thumb `length` pixels long along its track, drawn
// otherwise as the application's style draws every slider.
void SetThumbLength(QSlider* slider, int length);

}  // namespace fractal::ui
