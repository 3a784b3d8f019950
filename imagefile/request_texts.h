// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render_sweep.h"
#include "imagefile/picture_stream.h"

namespace fractal {

// What a picture file records of the request that made it. The view is
// recorded as its four bounds, mapped only by the render that uses them;
// the request's own view is left as it is.
struct RecordedRequest {
    RenderRequest request;
    ViewBounds bounds{};
    std::optional<RowRange> rows;  // set for a band: its rows of the whole picture
    std::string software;          // the program and version that rendered it
};

// The texts a picture file carries for `recorded`, one per field, with
// keys "fractal-kind", "fractal-xmin" ... and "Software": bounds and the
// constant in ExactBoundText, so that they read back to every bit.
std::vector<PictureText> RequestTexts(const RecordedRequest& recorded);

// The request the texts record; texts with other keys are left alone.
// Throws FailureKind::FileRead with "<key>: <what is wrong>" for a missing,
// repeated or unconvertible text.
RecordedRequest RequestFromTexts(const std::vector<PictureText>& texts);

}  // namespace fractal
