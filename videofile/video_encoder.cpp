// SPDX-License-Identifier: GPL-3.0-or-later
// The video encoders, the module fractal-video.so: FFmpeg's encoders and
// muxers behind the plain calls of video_encoder_abi.h. Nothing is thrown
// out of here; every failure is a status and its reason.
#include <cstdio>
#include <new>

#include "videofile/video_encoder_abi.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

namespace fractal {

namespace {

constexpr int kIoBufferBytes = 1 << 16;
constexpr int kRgbBytesPerPixel = 3;

struct FormatSettings {
    const char* muxer;
    const char* encoder;
    AVPixelFormat pixels;
};

FormatSettings SettingsOf(int format) {
    switch (format) {
        case FRACTAL_VIDEO_MP4:
            return {"mp4", "libx264", AV_PIX_FMT_YUV420P};
        case FRACTAL_VIDEO_WEBM:
            return {"webm", "libvpx-vp9", AV_PIX_FMT_YUV420P};
        default:
            break;
    }
    return {"matroska", "ffv1", AV_PIX_FMT_BGR0};
}

// 4:2:0 chroma from RGB in the integer form of the BT.601 studio-range
// matrix, computed here rather than by a scaler whose rounding may change
// with the processor's vector units: the same frame is the same planes
// everywhere. Each chroma sample is of the mean colour of its 2 x 2 block.
uint8_t LumaOf(int r, int g, int b) {
    return static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}
uint8_t BlueDifferenceOf(int r, int g, int b) {
    return static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
}
uint8_t RedDifferenceOf(int r, int g, int b) {
    return static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
}

void FillYuv420(const uint8_t* rgb, int width, int height, AVFrame& frame) {
    const auto at = [&](int x, int y, int channel) {
        return int{
            rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                    kRgbBytesPerPixel +
                static_cast<size_t>(channel)]};
    };
    for (int y = 0; y < height; ++y) {
        uint8_t* luma = frame.data[0] + static_cast<ptrdiff_t>(y) * frame.linesize[0];
        for (int x = 0; x < width; ++x) {
            luma[x] = LumaOf(at(x, y, 0), at(x, y, 1), at(x, y, 2));
        }
    }
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* blue = frame.data[1] + static_cast<ptrdiff_t>(y) * frame.linesize[1];
        uint8_t* red = frame.data[2] + static_cast<ptrdiff_t>(y) * frame.linesize[2];
        for (int x = 0; x < width / 2; ++x) {
            int mean[3] = {};
            for (int channel = 0; channel < 3; ++channel) {
                const int sum = at(2 * x, 2 * y, channel) + at(2 * x + 1, 2 * y, channel) +
                                at(2 * x, 2 * y + 1, channel) + at(2 * x + 1, 2 * y + 1, channel);
                mean[channel] = (sum + 2) / 4;
            }
            blue[x] = BlueDifferenceOf(mean[0], mean[1], mean[2]);
            red[x] = RedDifferenceOf(mean[0], mean[1], mean[2]);
        }
    }
}

// Blue, green, red and an unused byte: the RGB FFV1 codes without loss.
void FillBgr0(const uint8_t* rgb, int width, int height, AVFrame& frame) {
    for (int y = 0; y < height; ++y) {
        const uint8_t* from =
            rgb + static_cast<size_t>(y) * static_cast<size_t>(width) * kRgbBytesPerPixel;
        uint8_t* to = frame.data[0] + static_cast<ptrdiff_t>(y) * frame.linesize[0];
        for (int x = 0; x < width; ++x, from += kRgbBytesPerPixel, to += 4) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = 0;
        }
    }
}

// The encoder's settings beyond the defaults: one thread (x264's output
// depends on its thread count), and a constant quality.
void SetUpEncoder(AVCodecContext& codec, int format) {
    codec.thread_count = 1;
    codec.flags |= AV_CODEC_FLAG_BITEXACT;
    if (format == FRACTAL_VIDEO_MKV) {
        av_opt_set_int(codec.priv_data, "level", 3, 0);
        return;
    }
    codec.color_range = AVCOL_RANGE_MPEG;
    codec.colorspace = AVCOL_SPC_SMPTE170M;
    codec.color_primaries = AVCOL_PRI_SMPTE170M;
    codec.color_trc = AVCOL_TRC_SMPTE170M;
    if (format == FRACTAL_VIDEO_MP4) {
        av_opt_set(codec.priv_data, "preset", "veryfast", 0);
        av_opt_set_int(codec.priv_data, "crf", 20, 0);
        return;
    }
    codec.bit_rate = 0;
    av_opt_set_int(codec.priv_data, "crf", 32, 0);
    // VP9's real-time speed 7: one encoder thread keeps up with frames
    // that render on many, where its slower "good" speed 5 took about twice
    // as long as a small frame's sweep, and the films measured came out the
    // same size and quality (PSNR within 0.05 dB) at the same crf.
    av_opt_set(codec.priv_data, "deadline", "realtime", 0);
    av_opt_set_int(codec.priv_data, "cpu-used", 7, 0);
    av_opt_set_int(codec.priv_data, "row-mt", 0, 0);
}

// One video being written.
struct Encoder {
    Encoder() = default;
    ~Encoder() {
        avcodec_free_context(&codec);
        av_frame_free(&frame);
        av_packet_free(&packet);
        if (format != nullptr) {
            avformat_free_context(format);
        }
        if (io != nullptr) {
            av_freep(&io->buffer);
        }
        avio_context_free(&io);
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // The muxer's bytes, at the position it last sought.
    static int Write(void* opaque, uint8_t* bytes, int count) {
        const FractalVideoOutput& out = static_cast<Encoder*>(opaque)->output;
        return out.write(out.opaque, bytes, static_cast<size_t>(count)) == 0 ? count : AVERROR(EIO);
    }

    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        const FractalVideoOutput& out = static_cast<Encoder*>(opaque)->output;
        if ((whence & AVSEEK_SIZE) != 0) {
            return out.size(out.opaque);
        }
        const int64_t position = out.seek(out.opaque, offset, whence & ~AVSEEK_FORCE);
        return position >= 0 ? position : AVERROR(EINVAL);
    }

    // A library call's result: false, with its reason, when it failed.
    static bool Fine(int result, FractalVideoReason* reason) {
        if (result >= 0 || result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
            return true;
        }
        av_strerror(result, reason->text, sizeof reason->text);
        return false;
    }

    // Every packet the encoder has ready, into the file.
    bool Drain(FractalVideoReason* reason) {
        while (true) {
            const int received = avcodec_receive_packet(codec, packet);
            if (received < 0) {
                return Fine(received, reason);
            }
            packet->stream_index = stream->index;
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            if (!Fine(av_interleaved_write_frame(format, packet), reason)) {
                return false;
            }
        }
    }

    FractalVideoOutput output{};
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int64_t frames = 0;
};

// The muxer over the program's file, and the encoder with its frame.
int SetUp(Encoder& e, int format, int32_t width, int32_t height, int32_t framesPerSecond,
          FractalVideoReason* reason) {
    const FormatSettings settings = SettingsOf(format);
    const AVCodec* encoder = avcodec_find_encoder_by_name(settings.encoder);
    if (encoder == nullptr) {
        std::snprintf(reason->text, sizeof reason->text,
                      "the video encoder %s is not in this system's FFmpeg libraries",
                      settings.encoder);
        return FRACTAL_VIDEO_FAILED;
    }
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    e.io = buffer != nullptr ? avio_alloc_context(buffer, kIoBufferBytes, 1, &e, nullptr,
                                                  &Encoder::Write, &Encoder::Seek)
                             : nullptr;
    if (e.io == nullptr) {
        av_free(buffer);
        return FRACTAL_VIDEO_NO_MEMORY;
    }
    if (!Encoder::Fine(avformat_alloc_output_context2(&e.format, nullptr, settings.muxer, nullptr),
                       reason)) {
        return FRACTAL_VIDEO_FAILED;
    }
    e.format->pb = e.io;
    e.format->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_BITEXACT;
    e.codec = avcodec_alloc_context3(encoder);
    e.frame = av_frame_alloc();
    e.packet = av_packet_alloc();
    if (e.codec == nullptr || e.frame == nullptr || e.packet == nullptr) {
        return FRACTAL_VIDEO_NO_MEMORY;
    }
    e.codec->width = width;
    e.codec->height = height;
    e.codec->pix_fmt = settings.pixels;
    e.codec->time_base = AVRational{1, framesPerSecond};
    e.codec->framerate = AVRational{framesPerSecond, 1};
    if ((e.format->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
        e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    SetUpEncoder(*e.codec, format);
    if (!Encoder::Fine(avcodec_open2(e.codec, encoder, nullptr), reason)) {
        return FRACTAL_VIDEO_FAILED;
    }
    e.stream = avformat_new_stream(e.format, nullptr);
    if (e.stream == nullptr) {
        return FRACTAL_VIDEO_NO_MEMORY;
    }
    e.stream->time_base = e.codec->time_base;
    e.stream->avg_frame_rate = e.codec->framerate;
    if (!Encoder::Fine(avcodec_parameters_from_context(e.stream->codecpar, e.codec), reason)) {
        return FRACTAL_VIDEO_FAILED;
    }
    e.frame->format = settings.pixels;
    e.frame->width = width;
    e.frame->height = height;
    if (!Encoder::Fine(av_frame_get_buffer(e.frame, 0), reason) ||
        !Encoder::Fine(avformat_write_header(e.format, nullptr), reason)) {
        return FRACTAL_VIDEO_FAILED;
    }
    return FRACTAL_VIDEO_OK;
}

int Open(int format, int32_t width, int32_t height, int32_t framesPerSecond,
         const FractalVideoOutput* output, void** encoder, FractalVideoReason* reason) {
    // The libraries' own notes on standard error would break into the
    // program's output; every failure comes back as a result and is told
    // in the program's words.
    av_log_set_level(AV_LOG_QUIET);
    *encoder = nullptr;
    auto* e = new (std::nothrow) Encoder;
    if (e == nullptr) {
        return FRACTAL_VIDEO_NO_MEMORY;
    }
    e->output = *output;
    const int status = SetUp(*e, format, width, height, framesPerSecond, reason);
    if (status != FRACTAL_VIDEO_OK) {
        delete e;
        return status;
    }
    *encoder = e;
    return FRACTAL_VIDEO_OK;
}

int WriteFrame(void* encoder, const uint8_t* rgb, FractalVideoReason* reason) {
    Encoder& e = *static_cast<Encoder*>(encoder);
    if (!Encoder::Fine(av_frame_make_writable(e.frame), reason)) {
        return FRACTAL_VIDEO_FAILED;
    }
    if (e.codec->pix_fmt == AV_PIX_FMT_BGR0) {
        FillBgr0(rgb, e.codec->width, e.codec->height, *e.frame);
    } else {
        FillYuv420(rgb, e.codec->width, e.codec->height, *e.frame);
    }
    e.frame->pts = e.frames++;
    if (!Encoder::Fine(avcodec_send_frame(e.codec, e.frame), reason) || !e.Drain(reason)) {
        return FRACTAL_VIDEO_FAILED;
    }
    return FRACTAL_VIDEO_OK;
}

int Finish(void* encoder, FractalVideoReason* reason) {
    Encoder& e = *static_cast<Encoder*>(encoder);
    if (!Encoder::Fine(avcodec_send_frame(e.codec, nullptr), reason) || !e.Drain(reason) ||
        !Encoder::Fine(av_write_trailer(e.format), reason)) {
        return FRACTAL_VIDEO_FAILED;
    }
    avio_flush(e.io);
    if (!Encoder::Fine(e.io->error, reason)) {
        return FRACTAL_VIDEO_FAILED;
    }
    return FRACTAL_VIDEO_OK;
}

void Close(void* encoder) {
    delete static_cast<Encoder*>(encoder);
}

constexpr FractalVideoApi kApi{FRACTAL_VIDEO_ABI_VERSION, Open, WriteFrame, Finish, Close};

}  // namespace

}  // namespace fractal

extern "C" __attribute__((visibility("default"))) const FractalVideoApi* fractal_video_api(void) {
    return &fractal::kApi;
}
