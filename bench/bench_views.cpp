// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/bench_views.h"

#include "bench/minimal_loop.h"
#include "engine/default_request.h"

namespace fractal::bench {

namespace {

// Near the boundary of the Mandelbrot set, 1e-12 across: every orbit here
// either escapes after 2000 passes or more, or wanders without repeating
// within the cap, so the search for cycles only costs.
constexpr Extended kZoomRe = -0.743643887037158704752L;
constexpr Extended kZoomIm = 0.131825904205311970493L;
constexpr Extended kZoomHalfSpan = 0.5e-12L;

}  // namespace

const std::vector<BenchView>& BenchViews() {
    using K = FractalKind;
    static const std::vector<BenchView> views = {
        {"mandelbrot/300", K::Mandelbrot, DefaultView(K::Mandelbrot), 300, 300},
        {"julia/300", K::Julia, DefaultView(K::Julia), 300, 300},
        {"julia2/300", K::Julia2, DefaultView(K::Julia2), 300, 300},
        {"mandelbrot/800", K::Mandelbrot, DefaultView(K::Mandelbrot), 800, 1000},
        {"julia/800", K::Julia, DefaultView(K::Julia), 800, 1000},
        {"julia2/800", K::Julia2, DefaultView(K::Julia2), 800, 1000},
        {"mandelbrot-on-julia-view/800", K::Mandelbrot, DefaultView(K::Julia), 800, 1000},
        {"deep-zoom/300",
         K::Mandelbrot,
         {kZoomRe - kZoomHalfSpan, kZoomRe + kZoomHalfSpan, kZoomIm - kZoomHalfSpan,
          kZoomIm + kZoomHalfSpan},
         300,
         3000},
    };
    return views;
}

RenderRequest RequestFor(const BenchView& view) {
    RenderRequest r = DefaultRequest(view.kind, view.size, view.size, view.MaxIterations);
    r.view = MappingOf(view.bounds);
    return r;
}

std::vector<PlanePoint> PicturePoints(const RenderRequest& request) {
    std::vector<PlanePoint> points;
    points.reserve(static_cast<size_t>(request.width) * static_cast<size_t>(request.height));
    for (int32_t c = 0; c < request.width; ++c) {
        const Extended x = ColumnToX(request.view, c, request.width);
        for (int32_t r = 0; r < request.height; ++r) {
            points.push_back({x, RowToY(request.view, r, request.height)});
        }
    }
    return points;
}

int64_t PlainPasses(const RenderRequest& request, const std::vector<PlanePoint>& points) {
    const uint32_t all = static_cast<uint32_t>(request.MaxIterations) + 1;
    int64_t passes = 0;
    for (const PlanePoint& p : points) {
        const EscapeResult e = MinimalLoop(request.kind, p, {request.C_real, request.C_imag},
                                           request.MaxIterations, request.EscapeLimit);
        // A loop that ended early ran one pass more than it counted.
        passes += e.EscapeCount == all ? all : e.EscapeCount + 1;
    }
    return passes;
}

}  // namespace fractal::bench
