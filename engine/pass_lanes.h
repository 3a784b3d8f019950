// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/escape_time.h"

namespace fractal {

// results[i] = IteratePoint(kind, points[i], constant, MaxIterations,
// EscapeBound) for every i, bit for bit, for any extended bound (not only
// the integers a request holds). The quadratic kinds run three points at a
// time through the x87 pass kernel (engine/pass_lanes.S), Julia2 two at a
// time through its cubic one (engine/pass_lanes_cubic.S); caps below 0,
// bounds below the smallest double or NaN, and points whose constant does
// not split into two doubles take the one-point loop.
//
// Returns how many of the points went through the kernel.
//
// Throws the overflow failure when any point overflows (the results are
// then incomplete), std::invalid_argument when `results` is shorter than
// `points`. With `stop`, looks at it at least every kPassesBetweenStopChecks
// passes of each point, even one at a cap of 2^31, and throws SweepCancelled
// (engine/sweep_watcher.h) once it is set. Runs under 64-bit precision, rounding to nearest and
// masked exceptions whatever the caller's x87 control word, which it
// restores on every path, and leaves the x87 stack empty.
size_t IteratePoints(FractalKind kind, std::span<const PlanePoint> points, PlanePoint constant,
                     int32_t MaxIterations, Extended EscapeBound, std::span<EscapeResult> results,
                     const std::atomic<bool>* stop = nullptr);

// How IteratePoints runs the points of a batch in lanes, which changes no
// result: the quadratic kernel rebuilds each point's constant in each of
// its passes (EachLane), or once a round the part that every point of the
// batch shares bit for bit: c's real part in a Mandelbrot column
// (SharedRe), all of c for Julia (SharedConstant). Julia2 runs in the
// cubic kernel.
enum class LaneForm { EachLane, SharedRe, SharedConstant, Cubic };

LaneForm LaneFormFor(FractalKind kind, std::span<const PlanePoint> points);

}  // namespace fractal
