// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/escape_time.h"

namespace fractal {

// IteratePoint without its search for repeating iterates: every pass runs.
// Same results by construction; kept so that tests and benchmarks can hold
// the fast loop to it.
EscapeResult IteratePointPlain(FractalKind kind, PlanePoint point, PlanePoint constant,
                               int32_t MaxIterations, int32_t EscapeLimit);

}  // namespace fractal
