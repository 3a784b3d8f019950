// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

#include "cli/frame_pattern.h"
#include "engine/view_window.h"
#include "videofile/video_file.h"

namespace fractal {

// Frames a second of a video when --fps is not given.
constexpr int32_t kDefaultFramesPerSecond = 30;

// What a film command asks beyond the request every frame shares (a
// RenderJob's), whose view is the film's first.
struct FilmJob {
    ViewBounds target{};  // --zoom-to
    int32_t frames = 0;   // --frames, 2 or more
    // --print-views: print every frame's view instead of rendering.
    bool printViews = false;
    // --frame K XMIN XMAX YMIN YMAX: only frame K, at the view given, which
    // is the plan's view of it and never computed again.
    std::optional<int32_t> onlyFrame;
    ViewBounds onlyView{};
    // Where the frames go: one picture file each, named after the pattern,
    // or one video (the job's outPath); with neither the frames are
    // rendered and timed only.
    std::optional<FramePattern> pattern;
    std::optional<VideoFormat> video;
    int32_t fps = kDefaultFramesPerSecond;
    // --frames-from: the numbered pictures of a finished film to encode into
    // the video instead of rendering.
    std::optional<FramePattern> framesFrom;
};

}  // namespace fractal
