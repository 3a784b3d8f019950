// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/escape_time.h"

namespace fractal {

// IteratePoint without its search for repeating iterates: every pass runs.
// Same results by construction; kept so that tests and benchmarks can hold
// the fast loop to it.
EscapeResult IteratePointPlain(FractalKind kind, PlanePoint point, PlanePoint constant,
                               int32_t MaxIterations, int32_t EscapeLimit);

// The two loops with any extended bound in place of the request's integer
// one (the integer is converted exactly, so the int32 forms are these):
// the one-point loop and reference of the pass kernel, whose own interface
// takes such bounds.
EscapeResult IteratePointWithBound(FractalKind kind, PlanePoint point, PlanePoint constant,
                                   int32_t MaxIterations, Extended EscapeBound,
                                   const std::atomic<bool>* stop = nullptr);
EscapeResult IteratePointPlain(FractalKind kind, PlanePoint point, PlanePoint constant,
                               int32_t MaxIterations, Extended EscapeBound);

// S of the iterate `passes` passes of the kind's map after `iterate` (c is
// the quadratic map's constant, unread by Julia2), as the loops compute it:
// what a pass kernel that finds a repeat needs to finish its point.
Extended SquaredModulusAfterPasses(FractalKind kind, PlanePoint iterate, PlanePoint c,
                                   int64_t passes);

}  // namespace fractal
