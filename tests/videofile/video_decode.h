// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "imagefile/rgb_picture.h"

namespace fractal::test_support {

// What a video file holds, as FFmpeg's demuxers and decoders read it.
struct DecodedVideo {
    std::string error;  // empty when the whole file decoded
    std::string codec;  // "h264", "vp9", "ffv1"
    std::string pixelFormat;
    int width = 0;
    int height = 0;
    int rateNumerator = 0;  // the stream's frames a second, as a fraction
    int rateDenominator = 0;
    // Every frame in order as RGB: exact for RGB formats; for 4:2:0 by the
    // decoder's own conversion (BT.601), so only close to the original.
    std::vector<RgbPicture> frames;
};

DecodedVideo DecodeVideo(const std::string& path);

}  // namespace fractal::test_support
