#include "engine/escape_time.h"

#include <cmath>

#include "engine/escape_time_plain.h"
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

Extended SquaredModulus(Extended Re, Extended Im) {
    const Extended s1 = Re * Re;
    const Extended s2 = Im * Im;
    return s1 + s2;
}

// Why a repeated iterate may end the passes early without changing the
// result. The map reads only the previous iterate and a fixed constant, so
// if the iterate after pass k equals the one after an earlier pass j, every
// later pass repeats, with period p = k - j, what passes j+1.. did: their S
// stayed at most the bound, so no later pass can escape or overflow, the
// count reaches MaxIterations + 1, and the S of the last pass is the S of
// the state (passes - k) mod p passes further on.
// Equality is tested with ==, which also equates +0 with -0. That is
// harmless: each step of all three maps is a +, - or x of values that are
// finite here, or a division by the constant 3, and such a result's value
// is the rounded exact value of its operands' values. Operands that are
// equal in value, zeros of either sign included, therefore give results
// equal in value; only a zero result's sign may differ. (That would fail
// for a division by a zero of either sign, and no map divides by a
// variable.) So the sign-dependent terms, X*2*Y and the constant added to
// it, the odd powers of the cubic map, at worst turn a +0 into a -0, and
// every later S, a sum of squares, is the same value bit for bit.
template <bool kFindCycles, typename Map>
EscapeResult Iterate(const Map& map, PlanePoint start, int32_t MaxIterations, int32_t EscapeLimit) {
    Extended Re = start.Re;
    Extended Im = start.Im;
    Extended S = 0;
    const Extended limit = EscapeLimit;
    const int64_t passes = MaxIterations < 0 ? 0 : int64_t{MaxIterations} + 1;
    // Brent's method: compare each iterate with one saved at the last
    // power-of-two pass count; the first match finds a period.
    Extended savedRe = Re;
    Extended savedIm = Im;
    int64_t nextSave = 1;
    int64_t pass = 0;
    while (pass < passes) {
        map(Re, Im);
        S = SquaredModulus(Re, Im);
        // Any overflow inside a pass reaches S as an infinity or a NaN
        // (every intermediate feeds Re or Im, and inf * 0 is NaN), so this
        // one test catches both the escape and the overflow behind it.
        if (!(S <= limit)) {
            break;
        }
        ++pass;
        if constexpr (kFindCycles) {
            if (Re == savedRe && Im == savedIm) {
                const int64_t period = pass - nextSave / 2;
                const int64_t rest = (passes - pass) % period;
                for (int64_t i = 0; i < rest; ++i) {
                    map(Re, Im);
                }
                S = SquaredModulus(Re, Im);
                pass = passes;
                break;
            }
            if (pass == nextSave) {
                savedRe = Re;
                savedIm = Im;
                nextSave *= 2;
            }
        }
    }
    if (!std::isfinite(S)) {
        throw FloatingOverflow();
    }
    return {static_cast<uint32_t>(pass), S >= limit};
}

template <bool kFindCycles>
EscapeResult IterateKind(FractalKind kind, PlanePoint point, PlanePoint constant,
                         int32_t MaxIterations, int32_t EscapeLimit) {
    switch (kind) {
        case FractalKind::Mandelbrot:
            return Iterate<kFindCycles>(QuadraticMap{point.Re, point.Im}, PlanePoint{0.0L, 0.0L},
                                        MaxIterations, EscapeLimit);
        case FractalKind::Julia:
            return Iterate<kFindCycles>(QuadraticMap{constant.Re, constant.Im}, point,
                                        MaxIterations, EscapeLimit);
        case FractalKind::Julia2:
            break;
    }
    return Iterate<kFindCycles>(CubicMap{}, point, MaxIterations, EscapeLimit);
}

}  // namespace

EscapeResult IteratePoint(FractalKind kind, PlanePoint point, PlanePoint constant,
                          int32_t MaxIterations, int32_t EscapeLimit) {
    return IterateKind<true>(kind, point, constant, MaxIterations, EscapeLimit);
}

EscapeResult IteratePointPlain(FractalKind kind, PlanePoint point, PlanePoint constant,
                               int32_t MaxIterations, int32_t EscapeLimit) {
    return IterateKind<false>(kind, point, constant, MaxIterations, EscapeLimit);
}

}  // namespace fractal
