// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/default_request.h"

namespace fractal {

// Builds a request field by field: the view and escape limit follow from the kind, while the size
// and cap are stored as given, even when zero or negative.
RenderRequest DefaultRequest(FractalKind kind, int32_t width, int32_t height,
                             int32_t MaxIterations) {
    RenderRequest r;
    r.kind = kind;
    r.view = MappingOf(DefaultView(kind));
    r.MaxIterations = MaxIterations;
    r.EscapeLimit = EscapeLimitFor(kind);
    r.factors = kStartFactors;
    r.C_real = kStartConstant.Re;
    r.C_imag = kStartConstant.Im;
    r.width = width;
    r.height = height;
    return r;
}

}  // namespace fractal
