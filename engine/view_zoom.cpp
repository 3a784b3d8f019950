// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/view_zoom.h"

#include "engine/failure.h"

namespace fractal {

namespace {

// Moves each bound on its own to half or twice its distance from the fixed point, so the point
// keeps its relative place between them.
Extended Scaled(Extended distance, ZoomStep step) {
    return step == ZoomStep::In ? distance / 2 : distance * 2;
}

// p - (p - lower) scaled.
Extended LowerBound(Extended p, Extended lower, ZoomStep step) {
    const Extended distance = p - lower;
    const Extended scaled = Scaled(distance, step);
    // One check is enough: with p finite, a distance or doubling that overflowed is still infinite
    // here.
    return FiniteOrOverflow(p - scaled);
}

// p + (upper - p) scaled.
Extended UpperBound(Extended p, Extended upper, ZoomStep step) {
    const Extended distance = upper - p;
    const Extended scaled = Scaled(distance, step);
    return FiniteOrOverflow(p + scaled);
}

}  // namespace

ViewBounds ZoomedAbout(const ViewBounds& bounds, PlanePoint point, ZoomStep step) {
    // Zooming in about 0 turns -2 and 1 into -1 and 0.5, with 0 still two thirds along.
    return {LowerBound(point.Re, bounds.Xmin, step), UpperBound(point.Re, bounds.Xmax, step),
            LowerBound(point.Im, bounds.Ymin, step), UpperBound(point.Im, bounds.Ymax, step)};
}

}  // namespace fractal
