// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/film_plan.h"
#include "engine/render_sweep.h"
#include "imagefile/picture_stream.h"

namespace fractal {

// What a frame of a zoom film records beyond its own request: which frame
// it is and the film it belongs to, so that a frame rendered anywhere can
// be told from a frame of any other film.
struct FilmFrame {
    int32_t frame = 0;
    FilmEnds film;
};

// What a picture file records of the request that made it. The view is
// recorded as its four bounds, mapped only by the render that uses them;
// the request's own view is left as it is.
struct RecordedRequest {
    RenderRequest request;
    ViewBounds bounds{};
    std::optional<RowRange> rows;                   // set for a band: its rows of the whole picture
    std::string software;                           // the program and version that rendered it
    std::optional<FilmFrame> frame = std::nullopt;  // set for a frame of a film
};

// The texts a picture file carries for `recorded`, one per field, with
// keys "fractal-kind", "fractal-xmin" ... and "Software": bounds and the
// constant in ExactBoundText, so that they read back to every bit. A frame
// adds "fractal-frame", "fractal-frames", "fractal-film-start" and
// "fractal-film-target" (the end views' four bounds, separated by spaces).
std::vector<PictureText> RequestTexts(const RecordedRequest& recorded);

// Whether `key` is one of the keys RequestTexts writes (or "fractal-rows"):
// the texts a reader of our pictures keeps.
bool IsRecordedKey(std::string_view key);

// The request the texts record; texts with other keys are left alone.
// Throws PictureFailureKind::FileRead with "<key>: <what is wrong>" for a missing,
// repeated or unconvertible text.
RecordedRequest RequestFromTexts(const std::vector<PictureText>& texts);

}  // namespace fractal
