// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace fractal::ui {

// Wheels report turns in eighths of a degree, a notch being 120 of them;
// touchpads and fine wheels send fractions of that. They add up here into
// whole notches, the rest kept for the next turn.
class WheelNotches {
  public:
    static constexpr int kPerNotch = 120;

    // The whole notches this turn completes: positive away from the user,
    // negative towards the user.
    int Add(int eighths);

  private:
    int rest_ = 0;
};

}  // namespace fractal::ui
