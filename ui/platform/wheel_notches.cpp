// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/platform/wheel_notches.h"

namespace fractal::ui {

int WheelNotches::Add(int eighths) {
    // Both within one notch of zero, so the sum cannot overflow by much: a
    // single turn is at most a few thousand eighths.
    const long long sum = static_cast<long long>(rest_) + eighths;
    const long long notches = sum / kPerNotch;  // towards zero, as the rest keeps its sign
    rest_ = static_cast<int>(sum - notches * kPerNotch);
    return static_cast<int>(notches);
}

}  // namespace fractal::ui
