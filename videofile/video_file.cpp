// SPDX-License-Identifier: GPL-3.0-or-later
#include "videofile/video_file.h"

#include <dlfcn.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "imagefile/picture_failures.h"
#include "imagefile/replace_file.h"
#include "videofile/video_encoder_abi.h"

namespace fractal {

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

namespace {

// The file name this program was started by, as execve was given it, or
// null.
const char* StartedAs() {
    // The kernel hands over the name's address as an integer.
    return reinterpret_cast<const char*>(  // NOLINT(performance-no-int-to-ptr)
        getauxval(AT_EXECFN));
}

// The folder this program's file is in, or "" when it cannot be told:
// from /proc, or where /proc is not mounted (a bare chroot) from the name
// the program was started by.
std::string ProgramFolder() {
    std::string program;
    std::vector<char> path(PATH_MAX);
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length > 0 && static_cast<size_t>(length) < path.size()) {
        program.assign(path.data(), static_cast<size_t>(length));
    } else if (const char* started = StartedAs()) {
        if (char* real = realpath(started, nullptr)) {
            program = real;
            free(real);
        }
    }
    const size_t slash = program.rfind('/');
    return slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
}

// The encoders' module, loaded the first time a video is made and kept:
// beside the program (the build tree, the tests) or where the package
// installs it, found from the program's own place and nowhere else, so
// that no setting of the user's environment chooses the code that runs.
struct VideoModule {
    const FractalVideoApi* api = nullptr;
    std::string why;  // when api is null
};

VideoModule LoadVideoModule() {
    const std::string folder = ProgramFolder();
    const std::string places[] = {folder + "fractal-video.so",
                                  folder + FRACTAL_VIDEO_MODULE_FROM_PROGRAM "/fractal-video.so"};
    std::string why = "the program's own folder cannot be found";
    for (const std::string& place : places) {
        if (folder.empty() || access(place.c_str(), F_OK) != 0) {
            continue;
        }
        void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* error = dlerror();
            return {nullptr, error != nullptr ? error : place};
        }
        using Entry = const FractalVideoApi* (*)();
        const auto entry = reinterpret_cast<Entry>(dlsym(module, FRACTAL_VIDEO_API_SYMBOL));
        const FractalVideoApi* api = entry != nullptr ? entry() : nullptr;
        if (api == nullptr || api->version != FRACTAL_VIDEO_ABI_VERSION) {
            return {nullptr, place + " is of another build of this program"};
        }
        return {api, {}};
    }
    if (!folder.empty()) {
        why = "fractal-video.so is neither beside " + folder + " nor in " + folder +
              FRACTAL_VIDEO_MODULE_FROM_PROGRAM;
    }
    return {nullptr, why};
}

const FractalVideoApi& VideoApiFor(const std::string& path) {
    static const VideoModule module = LoadVideoModule();
    if (module.api == nullptr) {
        throw FileFailureFor(PictureFailureKind::FileWrite, path,
                             "the video encoders cannot be loaded: " + module.why);
    }
    return *module.api;
}

}  // namespace

static_assert(static_cast<int>(VideoFormat::Mp4) == FRACTAL_VIDEO_MP4 &&
              static_cast<int>(VideoFormat::Webm) == FRACTAL_VIDEO_WEBM &&
              static_cast<int>(VideoFormat::Mkv) == FRACTAL_VIDEO_MKV);

struct VideoFile::Parts {
    // The module first: a program without it creates no file.
    explicit Parts(const std::string& path) : api(VideoApiFor(path)), file(path) {}
    ~Parts() {
        if (encoder != nullptr) {
            api.close(encoder);
        }
    }
    Parts(const Parts&) = delete;
    Parts& operator=(const Parts&) = delete;

    // The muxer's bytes, at the position it last sought: appended, or over
    // what it wrote before (the sizes and index it completes at the end).
    // Nothing may be thrown through the module, so a failure is kept and
    // raised once the module's call returns.
    static int Write(void* opaque, const uint8_t* bytes, size_t count) {
        auto* parts = static_cast<Parts*>(opaque);
        try {
            parts->WriteAt(std::span<const uint8_t>(bytes, count));
            return 0;
        } catch (...) {
            parts->failure = std::current_exception();
            return -1;
        }
    }

    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        auto* parts = static_cast<Parts*>(opaque);
        int64_t target = offset;
        if (whence == SEEK_CUR) {
            target = parts->position + offset;
        } else if (whence == SEEK_END) {
            target = Size(opaque) + offset;
        } else if (whence != SEEK_SET) {
            return -1;
        }
        if (target < 0) {
            return -1;
        }
        parts->position = target;
        return target;
    }

    static int64_t Size(void* opaque) {
        return static_cast<int64_t>(static_cast<Parts*>(opaque)->file.size());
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

    // A module call's status, checked: the kept failure of the file first,
    // then the libraries' own.
    void Check(int status, const FractalVideoReason& reason) {
        if (failure) {
            std::rethrow_exception(std::exchange(failure, nullptr));
        }
        if (status == FRACTAL_VIDEO_NO_MEMORY) {
            throw OutOfMemory();
        }
        if (status != FRACTAL_VIDEO_OK) {
            file.Abandon();
            throw FileFailureFor(PictureFailureKind::FileWrite, file.path(), reason.text);
        }
    }

    const FractalVideoApi& api;
    FileReplacement file;
    void* encoder = nullptr;
    FractalVideoOutput output{this, &Parts::Write, &Parts::Seek, &Parts::Size};
    int64_t position = 0;
    std::exception_ptr failure;
    int32_t width = 0;
    int32_t height = 0;
};

VideoFile::VideoFile(const std::string& path, VideoFormat format, int32_t width, int32_t height,
                     int32_t framesPerSecond)
    : parts_(std::make_unique<Parts>(path)) {
    Parts& p = *parts_;
    p.width = width;
    p.height = height;
    FractalVideoReason reason{};
    p.Check(p.api.open(static_cast<int>(format), width, height, framesPerSecond, &p.output,
                       &p.encoder, &reason),
            reason);
}

VideoFile::~VideoFile() = default;

void VideoFile::WriteFrame(const RgbPicture& picture) {
    Parts& p = *parts_;
    if (picture.width != p.width || picture.height != p.height) {
        throw std::invalid_argument("a frame of another size than the video's");
    }
    FractalVideoReason reason{};
    p.Check(p.api.write_frame(p.encoder, picture.samples.data(), &reason), reason);
}

void VideoFile::Commit() {
    Parts& p = *parts_;
    FractalVideoReason reason{};
    p.Check(p.api.finish(p.encoder, &reason), reason);
    p.file.Commit();
}

}  // namespace fractal
