// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "engine/extended.h"
#include "engine/view_window.h"

namespace fractal {

// A zoom film: its first view, its last view and how many frames lead from
// one to the other (2 or more).
struct FilmEnds {
    ViewBounds start{};
    ViewBounds target{};
    int32_t frames = 2;
};

// One axis of a view: its lower and upper bound.
struct AxisBounds {
    Extended min = 0;
    Extended max = 0;
};

// True when a film can start or end at `view`: each axis runs from a lower
// to a higher bound over a finite width. A zoom scales a width by a power
// of the ratio of the two widths, which a mirrored or empty view has no
// positive value of.
bool IsFilmView(const ViewBounds& view);

// Frame `frame` (0 to frames - 1) of one axis. Frame 0 is `start` and the
// last frame `target`, exactly. Between them, when the widths differ, the
// axis is `start` scaled by (w1 / w0)^(frame / (frames - 1)) about the one
// point F = (min1 * w0 - min0 * w1) / (w0 - w1) that sits at the same place
// at both ends, so F stays in place throughout; when they are equal the
// bounds move in equal steps. Throws the overflow failure when a bound or
// an intermediate value leaves the extended range.
AxisBounds ZoomAxis(AxisBounds start, AxisBounds target, int32_t frame, int32_t frames);

// Frame `frame` of the film, both axes by ZoomAxis. The result depends on
// powl, which another C library may round otherwise: a film's views are
// computed once, where it is planned, and passed on as exact texts.
ViewBounds FilmFrameView(const FilmEnds& film, int32_t frame);

}  // namespace fractal
