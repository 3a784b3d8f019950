// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "engine/extended.h"
#include "engine/fractal_kind.h"

namespace fractal {

// The rectangle of the plane the picture shows. The spans agree with the
// bounds only after DeriveSpans, which is why nothing maps pixels through a
// ViewWindow: mapping takes the ViewMapping that DeriveSpans returns.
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

// A view whose spans agree with its bounds. Only DeriveSpans makes one
// (besides the all-zero default, which agrees with itself), and it cannot
// be changed afterwards, so pixels are never mapped with spans left over
// from other bounds.
class ViewMapping {
  public:
    ViewMapping() = default;
    // The view with its spans, to read or to keep.
    const ViewWindow& window() const { return view_; }

  private:
    friend ViewMapping DeriveSpans(ViewWindow view);
    explicit ViewMapping(const ViewWindow& view) : view_(view) {}

    ViewWindow view_;
};

// Returns the view with SpanX = Xmax - Xmin and SpanY = Ymax - Ymin.
// Throws the overflow failure when a span leaves the extended range.
[[nodiscard]] ViewMapping DeriveSpans(ViewWindow view);

// The mapping of a view with these bounds: DeriveSpans of a fresh view that
// holds them, with its failure.
[[nodiscard]] ViewMapping MappingOf(const ViewBounds& bounds);

// Plane coordinate of column c of a picture W wide: (SpanX / W) * c + Xmin.
Extended ColumnToX(const ViewMapping& view, int32_t c, int32_t W);
// Plane coordinate of row r of a picture H high: (SpanY / H) * r + Ymin.
Extended RowToY(const ViewMapping& view, int32_t r, int32_t H);

ViewBounds DefaultView(FractalKind kind);

// Stores the four bounds and leaves the spans as they were.
[[nodiscard]] ViewWindow WithBounds(ViewWindow view, const ViewBounds& bounds);
// The four bounds of the view.
ViewBounds BoundsOf(const ViewWindow& view);

}  // namespace fractal
