// SPDX-License-Identifier: GPL-3.0-or-later
#include "videofile/video_file.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "imagefile/picture_failures.h"
#include "imagefile/replace_file.h"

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

struct FormatSettings {
    const char* muxer;
    const char* encoder;
    AVPixelFormat pixels;
};

FormatSettings SettingsOf(VideoFormat format) {
    switch (format) {
        case VideoFormat::Mp4:
            return {"mp4", "libx264", AV_PIX_FMT_YUV420P};
        case VideoFormat::Webm:
            return {"webm", "libvpx-vp9", AV_PIX_FMT_YUV420P};
        case VideoFormat::Mkv:
            break;
    }
    return {"matroska", "ffv1", AV_PIX_FMT_BGR0};
}

std::string LibraryReason(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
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

void FillYuv420(const RgbPicture& picture, AVFrame& frame) {
    const auto at = [&](int x, int y, int channel) {
        return int{picture.samples[(static_cast<size_t>(y) * static_cast<size_t>(picture.width) +
                                    static_cast<size_t>(x)) *
                                       kRgbBytesPerPixel +
                                   static_cast<size_t>(channel)]};
    };
    for (int y = 0; y < picture.height; ++y) {
        uint8_t* luma = frame.data[0] + static_cast<ptrdiff_t>(y) * frame.linesize[0];
        for (int x = 0; x < picture.width; ++x) {
            luma[x] = LumaOf(at(x, y, 0), at(x, y, 1), at(x, y, 2));
        }
    }
    for (int y = 0; y < picture.height / 2; ++y) {
        uint8_t* blue = frame.data[1] + static_cast<ptrdiff_t>(y) * frame.linesize[1];
        uint8_t* red = frame.data[2] + static_cast<ptrdiff_t>(y) * frame.linesize[2];
        for (int x = 0; x < picture.width / 2; ++x) {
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
void FillBgr0(const RgbPicture& picture, AVFrame& frame) {
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* from = picture.samples.data() + static_cast<size_t>(y) *
                                                           static_cast<size_t>(picture.width) *
                                                           kRgbBytesPerPixel;
        uint8_t* to = frame.data[0] + static_cast<ptrdiff_t>(y) * frame.linesize[0];
        for (int x = 0; x < picture.width; ++x, from += kRgbBytesPerPixel, to += 4) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = 0;
        }
    }
}

}  // namespace

std::optional<VideoFormat> VideoFormatOf(const std::string& path) {
    if (path.ends_with(".mp4")) {
        return VideoFormat::Mp4;
    }
    if (path.ends_with(".webm")) {
        return VideoFormat::Webm;
    }
    if (path.ends_with(".mkv")) {
        return VideoFormat::Mkv;
    }
    return std::nullopt;
}

std::string WhyVideoCannotHold(VideoFormat format, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) {
        return "a video needs at least one pixel";
    }
    if (format != VideoFormat::Mkv && (width % 2 != 0 || height % 2 != 0)) {
        return std::string(format == VideoFormat::Mp4 ? "an .mp4" : "a .webm") +
               " video needs an even width and height for its 4:2:0 colour, and this one is " +
               std::to_string(width) + " x " + std::to_string(height) +
               " (an .mkv video takes any size)";
    }
    return {};
}

struct VideoFile::Parts {
    explicit Parts(const std::string& path) : file(path) {}
    ~Parts() {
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
    Parts(const Parts&) = delete;
    Parts& operator=(const Parts&) = delete;

    // The muxer's bytes, at the position it last sought: appended, or over
    // what it wrote before (the sizes and index it completes at the end).
    // Nothing may be thrown through the library, so a failure is kept and
    // raised once the library call returns.
    static int Write(void* opaque, uint8_t* bytes, int count) {
        auto* parts = static_cast<Parts*>(opaque);
        try {
            parts->WriteAt(std::span<const uint8_t>(bytes, static_cast<size_t>(count)));
            return count;
        } catch (...) {
            parts->failure = std::current_exception();
            return AVERROR(EIO);
        }
    }

    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        auto* parts = static_cast<Parts*>(opaque);
        const auto size = static_cast<int64_t>(parts->file.size());
        int64_t target = offset;
        switch (whence & ~AVSEEK_FORCE) {
            case AVSEEK_SIZE:
                return size;
            case SEEK_SET:
                break;
            case SEEK_CUR:
                target = parts->position + offset;
                break;
            case SEEK_END:
                target = size + offset;
                break;
            default:
                return AVERROR(EINVAL);
        }
        if (target < 0) {
            return AVERROR(EINVAL);
        }
        parts->position = target;
        return target;
    }

    void WriteAt(std::span<const uint8_t> bytes) {
        const auto size = static_cast<int64_t>(file.size());
        if (position > size) {
            const std::vector<uint8_t> gap(static_cast<size_t>(position - size), 0);
            file.Write(gap);
        }
        const auto over = static_cast<size_t>(std::clamp<int64_t>(
            static_cast<int64_t>(file.size()) - position, 0, static_cast<int64_t>(bytes.size())));
        if (over > 0) {
            file.Rewrite(static_cast<uint64_t>(position), bytes.first(over));
        }
        file.Write(bytes.subspan(over));
        position += static_cast<int64_t>(bytes.size());
    }

    // A library call's result, checked: the kept failure of the file first,
    // then the library's own.
    int Check(int result) {
        if (failure) {
            std::rethrow_exception(std::exchange(failure, nullptr));
        }
        if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_EOF) {
            file.Abandon();
            throw FileFailureFor(PictureFailureKind::FileWrite, file.path(), LibraryReason(result));
        }
        return result;
    }

    // Every packet the encoder has ready, into the file.
    void Drain() {
        while (Check(avcodec_receive_packet(codec, packet)) >= 0) {
            packet->stream_index = stream->index;
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            Check(av_interleaved_write_frame(format, packet));
        }
    }

    FileReplacement file;
    int64_t position = 0;
    std::exception_ptr failure;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int64_t frames = 0;
};

namespace {

// The encoder's settings beyond the defaults: one thread (x264's output
// depends on its thread count), and a constant quality.
void SetUpEncoder(AVCodecContext& codec, VideoFormat format) {
    codec.thread_count = 1;
    codec.flags |= AV_CODEC_FLAG_BITEXACT;
    if (format == VideoFormat::Mkv) {
        av_opt_set_int(codec.priv_data, "level", 3, 0);
        return;
    }
    codec.color_range = AVCOL_RANGE_MPEG;
    codec.colorspace = AVCOL_SPC_SMPTE170M;
    codec.color_primaries = AVCOL_PRI_SMPTE170M;
    codec.color_trc = AVCOL_TRC_SMPTE170M;
    if (format == VideoFormat::Mp4) {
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

}  // namespace

VideoFile::VideoFile(const std::string& path, VideoFormat format, int32_t width, int32_t height,
                     int32_t framesPerSecond)
    : parts_(std::make_unique<Parts>(path)) {
    // The libraries' own notes on standard error would break into the
    // program's output; every failure comes back as a result and is told
    // in the program's words.
    av_log_set_level(AV_LOG_QUIET);
    Parts& p = *parts_;
    const FormatSettings settings = SettingsOf(format);
    const AVCodec* encoder = avcodec_find_encoder_by_name(settings.encoder);
    if (encoder == nullptr) {
        p.file.Abandon();
        throw FileFailureFor(PictureFailureKind::FileWrite, path,
                             std::string("the video encoder ") + settings.encoder +
                                 " is not in this system's FFmpeg libraries");
    }
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    p.io = buffer != nullptr ? avio_alloc_context(buffer, kIoBufferBytes, 1, &p, nullptr,
                                                  &Parts::Write, &Parts::Seek)
                             : nullptr;
    if (p.io == nullptr) {
        av_free(buffer);
        throw OutOfMemory();
    }
    p.Check(avformat_alloc_output_context2(&p.format, nullptr, settings.muxer, nullptr));
    p.format->pb = p.io;
    p.format->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_BITEXACT;
    p.codec = avcodec_alloc_context3(encoder);
    p.frame = av_frame_alloc();
    p.packet = av_packet_alloc();
    if (p.codec == nullptr || p.frame == nullptr || p.packet == nullptr) {
        throw OutOfMemory();
    }
    p.codec->width = width;
    p.codec->height = height;
    p.codec->pix_fmt = settings.pixels;
    p.codec->time_base = AVRational{1, framesPerSecond};
    p.codec->framerate = AVRational{framesPerSecond, 1};
    if ((p.format->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
        p.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    SetUpEncoder(*p.codec, format);
    p.Check(avcodec_open2(p.codec, encoder, nullptr));
    p.stream = avformat_new_stream(p.format, nullptr);
    if (p.stream == nullptr) {
        throw OutOfMemory();
    }
    p.stream->time_base = p.codec->time_base;
    p.stream->avg_frame_rate = p.codec->framerate;
    p.Check(avcodec_parameters_from_context(p.stream->codecpar, p.codec));
    p.frame->format = settings.pixels;
    p.frame->width = width;
    p.frame->height = height;
    p.Check(av_frame_get_buffer(p.frame, 0));
    p.Check(avformat_write_header(p.format, nullptr));
}

VideoFile::~VideoFile() = default;

void VideoFile::WriteFrame(const RgbPicture& picture) {
    Parts& p = *parts_;
    if (picture.width != p.codec->width || picture.height != p.codec->height) {
        throw std::invalid_argument("a frame of another size than the video's");
    }
    p.Check(av_frame_make_writable(p.frame));
    if (p.codec->pix_fmt == AV_PIX_FMT_BGR0) {
        FillBgr0(picture, *p.frame);
    } else {
        FillYuv420(picture, *p.frame);
    }
    p.frame->pts = p.frames++;
    p.Check(avcodec_send_frame(p.codec, p.frame));
    p.Drain();
}

void VideoFile::Commit() {
    Parts& p = *parts_;
    p.Check(avcodec_send_frame(p.codec, nullptr));
    p.Drain();
    p.Check(av_write_trailer(p.format));
    avio_flush(p.io);
    p.Check(p.io->error);
    p.file.Commit();
}

}  // namespace fractal
