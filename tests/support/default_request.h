// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/render_sweep.h"

namespace fractal::test_support {

// The request fractal-render makes by default for a kind: that kind's
// default view, colour factors 10, 5, 1 and the constant -0.5 + 0.6i.
inline RenderRequest DefaultRequest(FractalKind kind, int32_t width, int32_t height,
                                    int32_t cap = 300) {
    RenderRequest r;
    r.kind = kind;
    r.view = DeriveSpans(WithBounds(ViewWindow{}, DefaultView(kind)));
    r.MaxIterations = cap;
    r.EscapeLimit = EscapeLimitFor(kind);
    r.factors = {10, 5, 1};
    r.C_real = -0.5L;
    r.C_imag = 0.6L;
    r.width = width;
    r.height = height;
    return r;
}

}  // namespace fractal::test_support
