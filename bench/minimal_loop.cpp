// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/minimal_loop.h"

namespace fractal::bench {

namespace {

// Iterates one point until its squared magnitude passes the limit or the passes run out, and
// returns the count with a flag for the limit being reached. MinimalLoop picks the formula and the
// start: this function does z^2 + c for Mandelbrot and Julia, Cubic does Julia2. The pass that
// goes over the limit is not counted. Leaving needs s > limit but the flag needs only s >= limit,
// so c = -2 with limit 4 stays at exactly 4, runs every pass and is still flagged.
EscapeResult Quadratic(Extended x, Extended y, Extended cr, Extended ci, int64_t passes,
                       Extended limit) {
    Extended s = 0;
    uint32_t n = 0;
    for (int64_t i = 0; i < passes; ++i) {
        const Extended xx = x * x;
        const Extended yy = y * y;
        const Extended d = xx - yy;
        const Extended x2 = x * 2;
        const Extended p = x2 * y;
        x = d + cr;
        y = p + ci;
        const Extended sx = x * x;
        const Extended sy = y * y;
        s = sx + sy;
        if (s > limit) {
            break;
        }
        ++n;
    }
    return {n, s >= limit};
}

// One pass takes z to (5z - 2z^3) / 3, with the real part in r1 to r4 and the imaginary part in i1
// to i4. At z = 1, r4 is 5 - 2 = 3 and x is 1 again.
EscapeResult Cubic(Extended x, Extended y, int64_t passes, Extended limit) {
    Extended s = 0;
    uint32_t n = 0;
    for (int64_t i = 0; i < passes; ++i) {
        const Extended yy = y * y;
        const Extended x6 = x * 6;
        const Extended r1 = yy * x6;
        const Extended x5 = x * 5;
        const Extended xx = x * x;
        const Extended xxx = xx * x;
        const Extended r2 = xxx * 2;
        const Extended r3 = x5 - r2;
        const Extended r4 = r1 + r3;
        const Extended xx6 = xx * 6;
        const Extended i1 = xx6 * y;
        const Extended y5 = y * 5;
        const Extended yyy = yy * y;
        const Extended i2 = yyy * 2;
        const Extended i3 = y5 + i2;
        const Extended i4 = i3 - i1;
        // x and y change only after both parts are complete, as i1 still needs the old x.
        x = r4 / 3;
        y = i4 / 3;
        const Extended sx = x * x;
        const Extended sy = y * y;
        s = sx + sy;
        if (s > limit) {
            break;
        }
        ++n;
    }
    return {n, s >= limit};
}

}  // namespace

EscapeResult MinimalLoop(FractalKind kind, PlanePoint point, PlanePoint constant,
                         int32_t MaxIterations, int32_t EscapeLimit) {
    // Widened before the addition, so that the largest 32-bit cap does not overflow; a cap of 300
    // gives 301 passes, a negative one none.
    const int64_t passes = MaxIterations < 0 ? 0 : int64_t{MaxIterations} + 1;
    const Extended limit = EscapeLimit;
    switch (kind) {
        case FractalKind::Mandelbrot:
            return Quadratic(0, 0, point.Re, point.Im, passes, limit);
        case FractalKind::Julia:
            return Quadratic(point.Re, point.Im, constant.Re, constant.Im, passes, limit);
        case FractalKind::Julia2:
            break;
    }
    return Cubic(point.Re, point.Im, passes, limit);
}

}  // namespace fractal::bench
