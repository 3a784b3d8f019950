// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/escape_time.h"
#include "engine/pass_lanes.h"
#include "engine/render_sweep.h"

namespace fractal::bench {

using PointLoop = EscapeResult (*)(FractalKind, PlanePoint, PlanePoint, int32_t, int32_t);

// IteratePoint as the sweep runs it unwatched: no stop flag.
inline EscapeResult IteratePointUnwatched(FractalKind kind, PlanePoint point, PlanePoint constant,
                                          int32_t MaxIterations, int32_t EscapeLimit) {
    return IteratePoint(kind, point, constant, MaxIterations, EscapeLimit);
}

// IteratePoint looking at a stop flag that is never set, as in a watched
// sweep that runs to its end.
inline EscapeResult IteratePointWatched(FractalKind kind, PlanePoint point, PlanePoint constant,
                                        int32_t MaxIterations, int32_t EscapeLimit) {
    static const std::atomic<bool> never{false};
    return IteratePoint(kind, point, constant, MaxIterations, EscapeLimit, &never);
}

// Runs `loop` over every point of the request's picture on this thread and
// returns the sum of the counts, so that no call can be left out.
inline uint64_t RunOverPoints(PointLoop loop, const RenderRequest& request,
                              const std::vector<PlanePoint>& points) {
    const PlanePoint constant{request.C_real, request.C_imag};
    uint64_t sum = 0;
    for (const PlanePoint& p : points) {
        sum +=
            loop(request.kind, p, constant, request.MaxIterations, request.EscapeLimit).EscapeCount;
    }
    return sum;
}

// Every point's result through the pass kernel, a column of points at a
// time as the sweep hands them to it.
inline std::vector<EscapeResult> KernelResults(const RenderRequest& request,
                                               const std::vector<PlanePoint>& points) {
    const auto height = static_cast<size_t>(request.height);
    std::vector<EscapeResult> results(points.size());
    for (size_t first = 0; first + height <= points.size(); first += height) {
        IteratePoints(request.kind, std::span(points).subspan(first, height),
                      {request.C_real, request.C_imag}, request.MaxIterations, request.EscapeLimit,
                      std::span(results).subspan(first, height));
    }
    return results;
}

// The sum of the kernel's counts, as RunOverPoints gives it, with one
// column's results held at a time, as in the sweep, looking at `stop` if
// given.
inline uint64_t RunKernelOverColumns(const RenderRequest& request,
                                     const std::vector<PlanePoint>& points,
                                     const std::atomic<bool>* stop = nullptr) {
    const auto height = static_cast<size_t>(request.height);
    std::vector<EscapeResult> results(height);
    uint64_t sum = 0;
    for (size_t first = 0; first + height <= points.size(); first += height) {
        IteratePoints(request.kind, std::span(points).subspan(first, height),
                      {request.C_real, request.C_imag}, request.MaxIterations, request.EscapeLimit,
                      results, stop);
        for (const EscapeResult& r : results) {
            sum += r.EscapeCount;
        }
    }
    return sum;
}

}  // namespace fractal::bench
