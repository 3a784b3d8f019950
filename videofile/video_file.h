// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "imagefile/rgb_picture.h"

namespace fractal {

// The video files a film can be written as, chosen by the ending of the
// name: H.264 in MP4 at 4:2:0 (which plays everywhere), VP9 in WebM at
// 4:2:0, and lossless FFV1 in Matroska, which decodes to exactly the
// rendered pixels.
enum class VideoFormat { Mp4, Webm, Mkv };

// The most frames a second a video may have: Matroska and WebM time their
// frames in whole milliseconds, so faster frames would share a time.
constexpr int32_t kMaxFramesPerSecond = 1000;

// The format a name ending in .mp4, .webm or .mkv asks for.
std::optional<VideoFormat> VideoFormatOf(const std::string& path);

// Why frames of width x height cannot be a video of `format`, or "" when
// they can: every format needs a pixel, and 4:2:0 chroma an even width and
// height.
std::string WhyVideoCannotHold(VideoFormat format, int32_t width, int32_t height);

// A video written a frame at a time through FFmpeg's libraries, into a
// FileReplacement: the file appears, complete, with Commit(), and a video
// destroyed uncommitted leaves nothing. The encoders run on one thread with
// their bit-exact settings and the muxers write no date or version, so the
// same frames give the same file byte for byte on any machine. The
// encoders are the module fractal-video.so (video_encoder.cpp), loaded with
// the first video from beside the program or where the package installs
// it. Throws the file's failures, and a FileWrite failure with the reason
// when the module cannot be loaded or the encoder or muxer fails.
class VideoFile {
  public:
    VideoFile(const std::string& path, VideoFormat format, int32_t width, int32_t height,
              int32_t framesPerSecond);
    ~VideoFile();
    VideoFile(const VideoFile&) = delete;
    VideoFile& operator=(const VideoFile&) = delete;

    // The next frame, width x height as made.
    void WriteFrame(const RgbPicture& picture);
    // After the last frame: the encoder's last packets, the index, and the
    // file in place.
    void Commit();

  private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace fractal
