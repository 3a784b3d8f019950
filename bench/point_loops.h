// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "engine/escape_time.h"
#include "engine/render_sweep.h"

namespace fractal::bench {

using PointLoop = EscapeResult (*)(FractalKind, PlanePoint, PlanePoint, int32_t, int32_t);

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

}  // namespace fractal::bench
