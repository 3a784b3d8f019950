#include "engine/escape_time.h"

#include <cmath>

#include "engine/failure.h"

namespace fractal {

namespace {

// z <- z^2 + c, one rounded extended operation per line.
struct QuadraticMap {
    Extended cR;
    Extended cI;

    void operator()(Extended& Re, Extended& Im) const {
        const Extended X = Re;
        const Extended Y = Im;
        const Extended t1 = X * X;
        const Extended t2 = Y * Y;
        const Extended t3 = t1 - t2;
        Re = t3 + cR;
        const Extended t4 = X * 2;
        const Extended t5 = t4 * Y;
        Im = t5 + cI;
    }
};

// z <- (5z - 2z^3) / 3 written out in real and imaginary parts.
struct CubicMap {
    void operator()(Extended& Re, Extended& Im) const {
        const Extended X = Re;
        const Extended Y = Im;
        const Extended a1 = Y * Y;
        const Extended a2 = X * 6;
        const Extended a3 = a1 * a2;
        const Extended a4 = X * 5;
        const Extended a5 = X * X;
        const Extended a6 = a5 * X;
        const Extended a7 = a6 * 2;
        const Extended a8 = a4 - a7;
        const Extended a9 = a3 + a8;
        Re = a9 / 3;
        const Extended b1 = X * X;
        const Extended b2 = b1 * 6;
        const Extended b3 = b2 * Y;
        const Extended b4 = Y * 5;
        const Extended b5 = Y * Y;
        const Extended b6 = b5 * Y;
        const Extended b7 = b6 * 2;
        const Extended b8 = b4 + b7;
        const Extended b9 = b8 - b3;
        Im = b9 / 3;
    }
};

// Any overflow inside a pass reaches S as an infinity or a NaN (every
// intermediate feeds Re or Im, and inf * 0 is NaN), so one test of S per
// pass catches both the escape and the overflow behind it.
template <typename Map>
EscapeResult Iterate(const Map& map, PlanePoint start, int32_t MaxIterations, int32_t EscapeLimit) {
    Extended Re = start.Re;
    Extended Im = start.Im;
    Extended S = 0;
    uint32_t EscapeCount = 0;
    const Extended limit = EscapeLimit;
    const int64_t passes = MaxIterations < 0 ? 0 : int64_t{MaxIterations} + 1;
    for (int64_t pass = 0; pass < passes; ++pass) {
        map(Re, Im);
        const Extended s1 = Re * Re;
        const Extended s2 = Im * Im;
        S = s1 + s2;
        if (!(S <= limit)) {
            if (!std::isfinite(S)) {
                throw FloatingOverflow();
            }
            break;
        }
        ++EscapeCount;
    }
    return {EscapeCount, S >= limit};
}

}  // namespace

EscapeResult IteratePoint(FractalKind kind, PlanePoint point, PlanePoint constant,
                          int32_t MaxIterations, int32_t EscapeLimit) {
    switch (kind) {
        case FractalKind::Mandelbrot:
            return Iterate(QuadraticMap{point.Re, point.Im}, PlanePoint{0.0L, 0.0L}, MaxIterations,
                           EscapeLimit);
        case FractalKind::Julia:
            return Iterate(QuadraticMap{constant.Re, constant.Im}, point, MaxIterations,
                           EscapeLimit);
        case FractalKind::Julia2:
            break;
    }
    return Iterate(CubicMap{}, point, MaxIterations, EscapeLimit);
}

}  // namespace fractal
