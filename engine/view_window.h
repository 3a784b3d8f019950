// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "engine/extended.h"
#include "engine/fractal_kind.h"

namespace fractal {

// The rectangle of the plane the picture shows. The spans agree with the
// bounds only after DeriveSpans.
struct ViewWindow {
    Extended SpanX = 0;
    Extended SpanY = 0;
    Extended Xmin = 0;
    Extended Xmax = 0;
    Extended Ymin = 0;
    Extended Ymax = 0;
};

struct ViewBounds {
    Extended Xmin;
    Extended Xmax;
    Extended Ymin;
    Extended Ymax;
};

// Returns the view with SpanX = Xmax - Xmin and SpanY = Ymax - Ymin.
// Throws the overflow failure when a span leaves the extended range.
[[nodiscard]] ViewWindow DeriveSpans(ViewWindow view);

// Plane coordinate of column c of a picture W wide: (SpanX / W) * c + Xmin.
Extended ColumnToX(const ViewWindow& view, int32_t c, int32_t W);
// Plane coordinate of row r of a picture H high: (SpanY / H) * r + Ymin.
Extended RowToY(const ViewWindow& view, int32_t r, int32_t H);

ViewBounds DefaultView(FractalKind kind);

// Stores the four bounds and leaves the spans as they were.
[[nodiscard]] ViewWindow WithBounds(ViewWindow view, const ViewBounds& bounds);

}  // namespace fractal
