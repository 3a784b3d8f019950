// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/escape_time.h"
#include "engine/view_window.h"

namespace fractal {

// One notch of a wheel: away from the user halves the view, towards the
// user doubles it.
enum class ZoomStep { In, Out };

// The bounds zoomed by one step about `point`, which stays where it is in
// the picture: in, Xmin' = x - (x - Xmin) / 2 and Xmax' = x + (Xmax - x) / 2,
// and the same for Y; out, the same with * 2 in place of / 2. Throws the
// overflow failure when a bound leaves the extended range.
ViewBounds ZoomedAbout(const ViewBounds& bounds, PlanePoint point, ZoomStep step);

}  // namespace fractal
