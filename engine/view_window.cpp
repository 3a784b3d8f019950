// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/view_window.h"

#include <cmath>

#include "engine/failure.h"

namespace fractal {

namespace {

Extended CheckedSpan(Extended upper, Extended lower) {
    return FiniteOrOverflow(upper - lower);
}

// One coordinate, computed from its own index: three rounded operations.
Extended MapIndex(Extended span, Extended lower, int32_t index, int32_t extent) {
    if (extent == 0) {
        // Never reached from a picture (W and H are at least 1 when mapping),
        // but dividing by zero must still fail as the processor would.
        throw span == 0 ? FloatingInvalidOperation() : FloatingDivisionByZero();
    }
    const Extended q = span / static_cast<Extended>(extent);
    const Extended p = q * static_cast<Extended>(index);
    return FiniteOrOverflow(p + lower);
}

}  // namespace

ViewMapping DeriveSpans(ViewWindow view) {
    view.SpanX = CheckedSpan(view.Xmax, view.Xmin);
    view.SpanY = CheckedSpan(view.Ymax, view.Ymin);
    return ViewMapping(view);
}

ViewMapping MappingOf(const ViewBounds& bounds) {
    return DeriveSpans(WithBounds(ViewWindow{}, bounds));
}

Extended ColumnToX(const ViewMapping& view, int32_t c, int32_t W) {
    return MapIndex(view.window().SpanX, view.window().Xmin, c, W);
}

Extended RowToY(const ViewMapping& view, int32_t r, int32_t H) {
    return MapIndex(view.window().SpanY, view.window().Ymin, r, H);
}

ViewBounds DefaultView(FractalKind kind) {
    switch (kind) {
        case FractalKind::Julia:
            return {-1.5L, 1.5L, -1.5L, 1.5L};
        case FractalKind::Julia2:
            return {-2.0L, 2.0L, -2.0L, 2.0L};
        case FractalKind::Mandelbrot:
            break;
    }
    return {-2.3L, 0.7L, -1.5L, 1.5L};
}

ViewBounds BoundsOf(const ViewWindow& view) {
    return {view.Xmin, view.Xmax, view.Ymin, view.Ymax};
}

ViewWindow WithBounds(ViewWindow view, const ViewBounds& bounds) {
    view.Xmin = bounds.Xmin;
    view.Xmax = bounds.Xmax;
    view.Ymin = bounds.Ymin;
    view.Ymax = bounds.Ymax;
    return view;
}

}  // namespace fractal
