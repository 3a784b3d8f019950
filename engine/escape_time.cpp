// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/escape_time.h"

#include <algorithm>
#include <cmath>

#include "engine/escape_time_plain.h"
#include "engine/failure.h"
#include "engine/sweep_watcher.h"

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

// Runs `passes` more passes of the map, none of which can escape: they
// retrace part of a cycle already run. Kept out of line, away from the
// registers of the main loop.
template <typename Map>
[[gnu::noinline]] void RetracePasses(const Map& map, Extended& Re, Extended& Im, int64_t passes) {
    for (int64_t i = 0; i < passes; ++i) {
        map(Re, Im);
    }
}

// Where the passes of one point stand.
struct Orbit {
    Extended Re;
    Extended Im;
    Extended S;
    int64_t pass;  // passes that left S at most the bound
};

// The end of the run of passes that starts after pass `pass`. The stop flag
// is looked at between runs, never inside one: the passes themselves keep
// every value in a register and count against the end of the run, as they
// would against the last pass.
inline int64_t RunEnd(int64_t pass, int64_t last) {
    return std::min(last, pass + kPassesBetweenStopChecks);
}

// Runs passes up to pass `last` or to the first one whose S exceeds limit.
// Any overflow inside a pass reaches S as an infinity or a NaN (every
// intermediate feeds Re or Im, and inf * 0 is NaN), so the one test of S
// catches both the escape and the overflow behind it.
template <typename Map>
Orbit RunPasses(const Map& map, Orbit orbit, int64_t last, Extended limit) {
    Extended Re = orbit.Re;
    Extended Im = orbit.Im;
    Extended S = orbit.S;
    int64_t pass = orbit.pass;
    while (pass < last) {
        map(Re, Im);
        S = SquaredModulus(Re, Im);
        if (!(S <= limit)) {
            break;
        }
        ++pass;
    }
    return {Re, Im, S, pass};
}

// RunPasses in runs of kPassesBetweenStopChecks passes, with a look at the
// stop flag between them.
template <typename Map>
Orbit RunPassesWatched(const Map& map, Orbit orbit, int64_t last, Extended limit,
                       const std::atomic<bool>* stop) {
    for (;;) {
        const int64_t end = RunEnd(orbit.pass, last);
        orbit = RunPasses(map, orbit, end, limit);
        if (orbit.pass < end || end == last) {
            return orbit;
        }
        StopIfAsked(stop);
    }
}

// RunPasses that also ends at the first repeated iterate, by Brent's
// method: each iterate is compared with a saved one, which is replaced
// after 1, 2, 4, 8, ... further passes. Once the orbit cycles, the first
// window at least as long as the cycle finds it, and the distance to the
// saved iterate is a period.
//
// Ending the passes at a repeat. A pass reads only the iterate and the
// fixed constant, so once the iterate after pass k equals in value the one
// after an earlier pass j, pass k + m gives the value pass j + m gave, for
// every m: the orbit cycles with period p = k - j. Passes j + 1 to k all
// left S at most the bound, so no later pass escapes or overflows, all
// MaxIterations + 1 passes count, and the last one leaves the state
// (passes - k) mod p passes after pass k: the orbit returned is that state,
// iterate and S alike.
// Equal in value is enough, though it equates +0 with -0: each step of the
// three maps is a +, - or x of finite values or a division by 3, and its
// correctly rounded result depends only on the operands' values, but for
// the sign of a zero result. So zeros of either sign give results of equal
// value (X*2*Y is then a zero of some sign and t5 + cI the same value
// either way; the same holds for the odd powers and multiples of X and Y
// in the cubic map), and S and the escape test only look at values. A
// division by a signed zero would break this (1/+0 is not 1/-0), but no
// map divides by an iterate.
template <typename Map>
[[gnu::noinline]] Orbit RunPassesUntilRepeat(const Map& map, Orbit orbit, int64_t last,
                                             Extended limit, const std::atomic<bool>* stop) {
    Extended Re = orbit.Re;
    Extended Im = orbit.Im;
    Extended S = orbit.S;
    int64_t pass = orbit.pass;
    Extended savedRe = Re;
    Extended savedIm = Im;
    int64_t savedAt = pass;
    int64_t window = 1;
    while (pass < last) {
        const int64_t end = RunEnd(pass, last);
        while (pass < end) {
            map(Re, Im);
            S = SquaredModulus(Re, Im);
            if (!(S <= limit)) {
                return {Re, Im, S, pass};
            }
            ++pass;
            // For the finite values here "not less or greater" is ==, in one
            // compare and one branch rather than two (== must also reject
            // unordered operands).
            if (!__builtin_islessgreater(Re, savedRe)) [[unlikely]] {
                if (!__builtin_islessgreater(Im, savedIm)) {
                    const int64_t period = pass - savedAt;
                    RetracePasses(map, Re, Im, (last - pass) % period);
                    return {Re, Im, SquaredModulus(Re, Im), last};
                }
            }
            if (pass - savedAt == window) [[unlikely]] {
                savedRe = Re;
                savedIm = Im;
                savedAt = pass;
                window *= 2;
            }
        }
        if (pass < last) {
            StopIfAsked(stop);
        }
    }
    return {Re, Im, S, pass};
}

// Most points escape within a few dozen passes; they run the plain loop
// alone, which keeps every value in a register. Only the points still
// inside after these passes pay for saving an iterate to compare with.
constexpr int64_t kPassesBeforeSearch = 64;

template <bool kFindCycles, typename Map>
[[gnu::always_inline]] inline EscapeResult Iterate(const Map& map, PlanePoint start,
                                                   int32_t MaxIterations, Extended EscapeLimit,
                                                   const std::atomic<bool>* stop) {
    const Extended limit = EscapeLimit;
    const int64_t passes = MaxIterations < 0 ? 0 : int64_t{MaxIterations} + 1;
    const int64_t plain = kFindCycles ? std::min(passes, kPassesBeforeSearch) : passes;
    // The passes before the search are too few to need a look at the flag;
    // a point pays for looking only once it is still inside after them.
    static_assert(kPassesBeforeSearch <= kPassesBetweenStopChecks);
    const Orbit first{start.Re, start.Im, 0, 0};
    Orbit orbit = kFindCycles ? RunPasses(map, first, plain, limit)
                              : RunPassesWatched(map, first, plain, limit, stop);
    if (kFindCycles && orbit.pass == plain && plain < passes) {
        orbit = RunPassesUntilRepeat(map, orbit, passes, limit, stop);
    }
    if (!std::isfinite(orbit.S)) {
        throw FloatingOverflow();
    }
    return {static_cast<uint32_t>(orbit.pass), orbit.S >= limit};
}

template <bool kFindCycles>
EscapeResult IterateKind(FractalKind kind, PlanePoint point, PlanePoint constant,
                         int32_t MaxIterations, Extended EscapeLimit,
                         const std::atomic<bool>* stop) {
    switch (kind) {
        case FractalKind::Mandelbrot:
            return Iterate<kFindCycles>(QuadraticMap{point.Re, point.Im}, PlanePoint{0.0L, 0.0L},
                                        MaxIterations, EscapeLimit, stop);
        case FractalKind::Julia:
            return Iterate<kFindCycles>(QuadraticMap{constant.Re, constant.Im}, point,
                                        MaxIterations, EscapeLimit, stop);
        case FractalKind::Julia2:
            break;
    }
    return Iterate<kFindCycles>(CubicMap{}, point, MaxIterations, EscapeLimit, stop);
}

}  // namespace

EscapeResult IteratePoint(FractalKind kind, PlanePoint point, PlanePoint constant,
                          int32_t MaxIterations, int32_t EscapeLimit,
                          const std::atomic<bool>* stop) {
    return IterateKind<true>(kind, point, constant, MaxIterations, EscapeLimit, stop);
}

EscapeResult IteratePointPlain(FractalKind kind, PlanePoint point, PlanePoint constant,
                               int32_t MaxIterations, int32_t EscapeLimit) {
    return IterateKind<false>(kind, point, constant, MaxIterations, EscapeLimit, nullptr);
}

EscapeResult IteratePointWithBound(FractalKind kind, PlanePoint point, PlanePoint constant,
                                   int32_t MaxIterations, Extended EscapeBound,
                                   const std::atomic<bool>* stop) {
    return IterateKind<true>(kind, point, constant, MaxIterations, EscapeBound, stop);
}

EscapeResult IteratePointPlain(FractalKind kind, PlanePoint point, PlanePoint constant,
                               int32_t MaxIterations, Extended EscapeBound) {
    return IterateKind<false>(kind, point, constant, MaxIterations, EscapeBound, nullptr);
}

Extended SquaredModulusAfterPasses(FractalKind kind, PlanePoint iterate, PlanePoint c,
                                   int64_t passes) {
    Extended Re = iterate.Re;
    Extended Im = iterate.Im;
    if (kind == FractalKind::Julia2) {
        RetracePasses(CubicMap{}, Re, Im, passes);
    } else {
        RetracePasses(QuadraticMap{c.Re, c.Im}, Re, Im, passes);
    }
    return SquaredModulus(Re, Im);
}

}  // namespace fractal
