// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What fractal-render and its video encoders, a module of their own
// (fractal-video.so) that it loads only to write a video, say to each other.
// The module alone links FFmpeg's libraries, whose loading took most of
// every fractal-render's start, video or not. Plain C types only, so that
// neither side's exceptions or classes cross: a call that fails returns a
// status and the reason in words.

#include <stddef.h>
#include <stdint.h>

extern "C" {

// Changed with every change to the structs below: a module of another
// build is refused.
#define FRACTAL_VIDEO_ABI_VERSION 1u

// The order of videofile/video_file.h's VideoFormat.
enum FractalVideoFormat { FRACTAL_VIDEO_MP4 = 0, FRACTAL_VIDEO_WEBM = 1, FRACTAL_VIDEO_MKV = 2 };

enum FractalVideoStatus {
    FRACTAL_VIDEO_OK = 0,
    FRACTAL_VIDEO_FAILED = 1,     // the reason says why
    FRACTAL_VIDEO_NO_MEMORY = 2,  // the libraries' memory ran out
};

struct FractalVideoReason {
    char text[256];
};

// Where the muxer's bytes go: the program's file. write() stores `count`
// bytes at the position and moves it on, returning 0, or -1 when the file
// failed (the program keeps why); seek() moves the position (whence is
// SEEK_SET, SEEK_CUR or SEEK_END) and returns it, or -1; size() is the
// file's length.
struct FractalVideoOutput {
    void* opaque;
    int (*write)(void* opaque, const uint8_t* bytes, size_t count);
    int64_t (*seek)(void* opaque, int64_t offset, int whence);
    int64_t (*size)(void* opaque);
};

// An encoder writes one video: open() makes it and writes the header,
// write_frame() takes a frame of width x height RGB samples, rows from the
// top, finish() writes the last packets and the index, close() frees it
// (finished or not; the program then abandons its file).
struct FractalVideoApi {
    uint32_t version;
    int (*open)(int format, int32_t width, int32_t height, int32_t framesPerSecond,
                const FractalVideoOutput* output, void** encoder, FractalVideoReason* reason);
    int (*write_frame)(void* encoder, const uint8_t* rgb, FractalVideoReason* reason);
    int (*finish)(void* encoder, FractalVideoReason* reason);
    void (*close)(void* encoder);
};

// The module's one exported symbol.
#define FRACTAL_VIDEO_API_SYMBOL "fractal_video_api"
const FractalVideoApi* fractal_video_api(void);
}
