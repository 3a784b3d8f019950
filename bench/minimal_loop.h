// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "engine/escape_time.h"

namespace fractal::bench {

// The same arithmetic as IteratePoint written as plainly as possible, with
// no search for repeating orbits and no overflow test: the yardstick the
// engine's loop is measured against.
EscapeResult MinimalLoop(FractalKind kind, PlanePoint point, PlanePoint constant,
                         int32_t MaxIterations, int32_t EscapeLimit);

}  // namespace fractal::bench
