// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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
EscapeResult IteratePoint(FractalKind kind, PlanePoint point, PlanePoint constant,
                          int32_t MaxIterations, int32_t EscapeLimit);

}  // namespace fractal
