// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace fractal::ui {

// The hourglass over every window of the program while a render runs.
// Restore() gives every control its own cursor back; the destructor does it
// too, so a failure never leaves the hourglass behind.
class BusyCursor {
  public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

    void Restore();

  private:
    bool active_ = true;
};

}  // namespace fractal::ui
