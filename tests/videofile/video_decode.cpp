// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/videofile/video_decode.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>

namespace fractal::test_support {

namespace {

// Turns a video file into RGB frames and a few facts about its stream, using FFmpeg. DecodeVideo
// opens the container and passes it to DecodeInto, which feeds packets to the decoder; Receive
// drains the finished frames after each packet and RgbOf converts them. The helpers report failure
// as a text, empty on success, which ends up in the result's error field. Frames decoded before a
// failure stay in the result.
uint8_t Clamped(int value) {
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

// The frame as RGB: packed BGR0 as it is, 4:2:0 with the studio-range
// BT.601 matrix in integers.
RgbPicture RgbOf(const AVFrame& frame) {
    RgbPicture picture;
    picture.width = frame.width;
    picture.height = frame.height;
    // Sized in full up front, because the loop below writes through a raw pointer that never grows
    // the buffer.
    picture.samples.resize(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) *
                           kRgbBytesPerPixel);
    uint8_t* to = picture.samples.data();
    // The sample of `plane` at column x, row y.
    const auto sample = [&frame](int plane, int x, int y) {
        // Rows are linesize bytes apart, which can be more than the visible width because FFmpeg
        // may pad them.
        return frame.data[plane][static_cast<ptrdiff_t>(y) * frame.linesize[plane] + x];
    };
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x, to += kRgbBytesPerPixel) {
            if (frame.format == AV_PIX_FMT_BGR0) {
                // BGR0 keeps four bytes a pixel with blue first, so red is at offset 2 and the
                // fourth byte is dropped.
                to[0] = sample(0, 4 * x + 2, y);
                to[1] = sample(0, 4 * x + 1, y);
                to[2] = sample(0, 4 * x, y);
                continue;
            }
            const int c = sample(0, x, y) - 16;
            // Each chroma sample covers a 2 x 2 block: pixels (4, 6) and (5, 7) both read chroma
            // (2, 3).
            const int d = sample(1, x / 2, y / 2) - 128;
            const int e = sample(2, x / 2, y / 2) - 128;
            // The factors are scaled by 256 and the 128 rounds. With neutral chroma, luma 235
            // gives (298 * 219 + 128) >> 8 = 255 and luma 16 gives 0.
            to[0] = Clamped((298 * c + 409 * e + 128) >> 8);
            to[1] = Clamped((298 * c - 100 * d - 208 * e + 128) >> 8);
            to[2] = Clamped((298 * c + 516 * d + 128) >> 8);
        }
    }
    return picture;
}

std::string Receive(AVCodecContext* codec, AVFrame* frame, DecodedVideo& video) {
    while (true) {
        const int result = avcodec_receive_frame(codec, frame);
        // Both are normal ends: the decoder wants another packet, or it has been flushed and is
        // empty.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
            return {};
        }
        if (result < 0) {
            return "a frame does not decode";
        }
        // RgbOf reads every format other than BGR0 as three 4:2:0 planes, so others must stop
        // here.
        if (frame->format != AV_PIX_FMT_BGR0 && frame->format != AV_PIX_FMT_YUV420P) {
            return "frames of an unexpected pixel format";
        }
        video.frames.push_back(RgbOf(*frame));
        av_frame_unref(frame);
    }
}

std::string DecodeInto(AVFormatContext* format, DecodedVideo& video) {
    // With exactly one stream, the read loop can send each packet on without checking its stream
    // index.
    if (avformat_find_stream_info(format, nullptr) < 0 || format->nb_streams != 1) {
        return "not one stream";
    }
    const AVStream* stream = format->streams[0];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (decoder == nullptr) {
        return "no decoder";
    }
    video.codec = decoder->name;
    video.width = stream->codecpar->width;
    video.height = stream->codecpar->height;
    const char* pixels = av_get_pix_fmt_name(static_cast<AVPixelFormat>(stream->codecpar->format));
    video.pixelFormat = pixels != nullptr ? pixels : "";
    video.rateNumerator = stream->avg_frame_rate.num;
    video.rateDenominator = stream->avg_frame_rate.den;
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    std::string error;
    // A failure only sets the error, so both decoding steps are skipped but the frees at the end
    // still run.
    if (avcodec_parameters_to_context(codec, stream->codecpar) < 0 ||
        avcodec_open2(codec, decoder, nullptr) < 0) {
        error = "the decoder does not open";
    }
    while (error.empty() && av_read_frame(format, packet) >= 0) {
        if (avcodec_send_packet(codec, packet) < 0) {
            error = "a packet does not decode";
        }
        av_packet_unref(packet);
        if (error.empty()) {
            error = Receive(codec, frame, video);
        }
    }
    if (error.empty()) {
        // A null packet starts the flush. Decoders may hold frames back, and without this the last
        // ones would be missing.
        avcodec_send_packet(codec, nullptr);
        error = Receive(codec, frame, video);
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    return error;
}

}  // namespace

DecodedVideo DecodeVideo(const std::string& path) {
    DecodedVideo video;
    AVFormatContext* format = nullptr;
    // On failure FFmpeg leaves no context behind, so there is nothing to close.
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        video.error = "does not open";
        return video;
    }
    video.error = DecodeInto(format, video);
    avformat_close_input(&format);
    return video;
}

}  // namespace fractal::test_support
