// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/default_request.h"
#include "engine/view_window.h"

namespace fractal::ui {

// What renders a picture, as the window hands it to fractal-render and
// takes it back: from a command, or from the request a picture records.
// The window's pictures are square, so one size serves both sides.
struct SharedView {
    FractalKind kind = FractalKind::Mandelbrot;
    ViewBounds bounds = DefaultView(FractalKind::Mandelbrot);
    int32_t size = kStartSize;
    int32_t MaxIterations = kStartMaxIterations;
    ColorFactors factors = kStartFactors;
    // Absent when the fields held no valid constant at a Mandelbrot render,
    // which does not read them.
    std::optional<PlanePoint> constant = kStartConstant;
};

// The fractal-render command that renders `view`: "fractal-render --kind
// mandelbrot --view -2.3 0.7 -1.5 1.5 --size 300 --iterations 300 --factors
// 10 5 1 --c -0.5 0.6", every number in the shortest text that reads back
// to its very value, with a full stop.
std::string RenderCommandText(const SharedView& view);

// The view a fractal-render command renders: its --kind, --view, --size (or
// --width and --height, which must be equal), --iterations, --factors and
// --c, each option missing taking fractal-render's default (a kind's own
// view without --view, and julia2's own colours without --factors). Other
// options are passed over with their values.
// Throws the conversion failure saying what is wrong for a text that is no
// such command, or a picture the window cannot show.
SharedView ViewOfRenderCommand(std::string_view text);

// The view the picture file at `path` records (a PNG or PPM picture made
// by fractal-render). Throws the file-reading failure naming the file for
// one that cannot be read or records no request, and the conversion
// failure for a picture the window cannot show.
SharedView ViewRecordedIn(const std::string& path);

}  // namespace fractal::ui
