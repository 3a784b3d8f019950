// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render_sweep.h"
#include "imagefile/picture_stream.h"

namespace fractal {

// What a picture file records of the request that made it. The view holds
// the four bounds; its spans are left for the user of the request to derive.
struct RecordedRequest {
    RenderRequest request;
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
