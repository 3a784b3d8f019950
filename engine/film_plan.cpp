// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/film_plan.h"

#include <cmath>

#include "engine/failure.h"

namespace fractal {

namespace {

// Equal widths: no point stays in place, the bounds slide in equal steps,
// min0 + (min1 - min0) * frame / (frames - 1).
AxisBounds SlideAxis(AxisBounds start, AxisBounds target, int32_t frame, int32_t frames) {
    // ZoomAxis has already returned for the first and last frames, so frames is at least 3 here
    // and steps at least 2. Sliding 0..4 to 10..14, frame 1 of 5 moves both bounds by 10 * 1 / 4 =
    // 2.5, giving 2.5..6.5.
    const Extended steps = frames - 1;
    const Extended moveMin = target.min - start.min;
    const Extended partMin = moveMin * frame;
    const Extended shiftMin = partMin / steps;
    const Extended moveMax = target.max - start.max;
    const Extended partMax = moveMax * frame;
    const Extended shiftMax = partMax / steps;
    return {FiniteOrOverflow(start.min + shiftMin), FiniteOrOverflow(start.max + shiftMax)};
}

}  // namespace

bool IsFilmView(const ViewBounds& view) {
    // Two finite bounds can still lie too far apart for a finite width, so the widths are tested
    // too. A NaN bound fails the comparisons.
    const Extended width = view.Xmax - view.Xmin;
    const Extended height = view.Ymax - view.Ymin;
    return view.Xmin < view.Xmax && view.Ymin < view.Ymax && std::isfinite(width) &&
           std::isfinite(height);
}

AxisBounds ZoomAxis(AxisBounds start, AxisBounds target, int32_t frame, int32_t frames) {
    // The ends are returned untouched because going through pow and the fixed point could round
    // them.
    if (frame <= 0) {
        return start;
    }
    if (frame >= frames - 1) {
        return target;
    }
    const Extended w0 = FiniteOrOverflow(start.max - start.min);
    const Extended w1 = FiniteOrOverflow(target.max - target.min);
    // Equal widths would make the denominator below zero.
    if (w1 == w0) {
        return SlideAxis(start, target, frame, frames);
    }
    // Example: from 0..8 to 3..5, w0 is 8 and w1 is 2, so the fixed point is (3 * 8 - 0 * 2) / (8
    // - 2) = 4. Frame 1 of 3 has scale 0.25^0.5 = 0.5, which gives 2..6.
    const Extended targetTimesW0 = FiniteOrOverflow(target.min * w0);
    const Extended startTimesW1 = FiniteOrOverflow(start.min * w1);
    const Extended numerator = FiniteOrOverflow(targetTimesW0 - startTimesW1);
    const Extended denominator = w0 - w1;
    const Extended fixed = FiniteOrOverflow(numerator / denominator);
    const Extended ratio = w1 / w0;
    const Extended steps = frames - 1;
    const Extended exponent = frame / steps;
    // Needs a positive ratio, as views that pass IsFilmView have. A negative one with this
    // fractional exponent gives a NaN, which the checks on the returned bounds turn into the
    // overflow failure.
    const Extended scale = std::pow(ratio, exponent);
    const Extended fromFixedMin = FiniteOrOverflow(start.min - fixed);
    const Extended scaledMin = fromFixedMin * scale;
    const Extended fromFixedMax = FiniteOrOverflow(start.max - fixed);
    const Extended scaledMax = fromFixedMax * scale;
    return {FiniteOrOverflow(fixed + scaledMin), FiniteOrOverflow(fixed + scaledMax)};
}

ViewBounds FilmFrameView(const FilmEnds& film, int32_t frame) {
    // Each axis finds its own fixed point and ratio, so one may slide while the other zooms.
    const AxisBounds x = ZoomAxis({film.start.Xmin, film.start.Xmax},
                                  {film.target.Xmin, film.target.Xmax}, frame, film.frames);
    const AxisBounds y = ZoomAxis({film.start.Ymin, film.start.Ymax},
                                  {film.target.Ymin, film.target.Ymax}, frame, film.frames);
    return {x.min, x.max, y.min, y.max};
}

}  // namespace fractal
