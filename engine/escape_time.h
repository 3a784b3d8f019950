// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/extended.h"
#include "engine/fractal_kind.h"

namespace fractal {

struct PlanePoint {
    Extended Re = 0;
    Extended Im = 0;
};

struct EscapeResult {
    uint32_t EscapeCount = 0;  // passes that left S at most EscapeLimit
    bool Escaped = false;      // S after the last pass that ran >= EscapeLimit
};

inline bool operator==(const EscapeResult& a, const EscapeResult& b) {
    return a.EscapeCount == b.EscapeCount && a.Escaped == b.Escaped;
}

// Runs at most MaxIterations + 1 passes of the kind's map from its starting
// iterate (none when MaxIterations is negative), stopping at the first pass
// whose squared modulus S exceeds EscapeLimit. `constant` is read only by
// Julia. Throws the overflow failure when any step leaves the extended range.
// With `stop`, the passes look at it every kPassesBetweenStopChecks passes
// and throw SweepCancelled (engine/sweep_watcher.h) once it is set, so that
// even a point with a cap of 2^31 ends promptly when asked.
EscapeResult IteratePoint(FractalKind kind, PlanePoint point, PlanePoint constant,
                          int32_t MaxIterations, int32_t EscapeLimit,
                          const std::atomic<bool>* stop = nullptr);

// A few tens of microseconds of passes: often enough to stop at once, rare
// enough to cost nothing measurable in the loop.
constexpr int64_t kPassesBetweenStopChecks = 4096;

}  // namespace fractal
