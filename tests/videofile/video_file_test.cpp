// SPDX-License-Identifier: GPL-3.0-or-later
#include "videofile/video_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "imagefile/picture_failures.h"
#include "tests/support/files.h"
#include "tests/videofile/video_decode.h"

namespace fractal {
namespace {

namespace fs = std::filesystem;

using test_support::DecodedVideo;
using test_support::DecodeVideo;
using test_support::NamesIn;
using test_support::ReadBytes;

// Frame `k` of a small test film: smooth gradients that move from frame to
// frame, with a sharp edge, so every frame differs and a lossy code stays
// close.
RgbPicture TestFrame(int32_t width, int32_t height, int32_t k) {
    RgbPicture picture{width, height, {}};
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // The red gradient shifts by 9 a frame and wraps: at width 48, column 47 is 249 in
            // frame 0 and 258 % 256 = 2 in frame 1.
            picture.samples.push_back(static_cast<uint8_t>((x * 255 / width + 9 * k) % 256));
            picture.samples.push_back(static_cast<uint8_t>(y * 255 / height));
            // Blue jumps to 200 at half the width, which is the sharp edge; at width 33 the
            // columns 0 to 15 are the left part. Only the left part changes with the frame.
            picture.samples.push_back(static_cast<uint8_t>(x < width / 2 ? 40 + k : 200));
        }
    }
    return picture;
}

std::vector<RgbPicture> TestFilm(int32_t width, int32_t height, int32_t frames) {
    std::vector<RgbPicture> film;
    film.reserve(static_cast<size_t>(frames));
    for (int32_t k = 0; k < frames; ++k) {
        film.push_back(TestFrame(width, height, k));
    }
    return film;
}

// Takes the picture size from the first frame, so the film must not be empty and its frames should
// share one size. Commit comes last: a video destroyed without it leaves no file, as a test below
// checks.
void Write(const fs::path& path, VideoFormat format, const std::vector<RgbPicture>& film,
           int32_t fps) {
    VideoFile video(path.string(), format, film[0].width, film[0].height, fps);
    for (const RgbPicture& frame : film) {
        video.WriteFrame(frame);
    }
    video.Commit();
}

// The mean and the largest difference of the samples.
struct Apart {
    double mean = 0;
    int most = 0;
};

Apart ApartOf(const RgbPicture& a, const RgbPicture& b) {
    Apart apart;
    if (a.samples.size() != b.samples.size() || a.samples.empty()) {
        // Pictures that cannot be compared count as the furthest apart possible, so they fail a
        // limit on the mean, and an empty one never reaches the division below.
        return {255, 255};
    }
    for (size_t i = 0; i < a.samples.size(); ++i) {
        const int difference = std::abs(int{a.samples[i]} - int{b.samples[i]});
        apart.most = std::max(apart.most, difference);
        // Holds the sum until the division after the loop makes it a mean.
        apart.mean += difference;
    }
    apart.mean /= static_cast<double>(a.samples.size());
    return apart;
}

// Gives each test a fresh directory and removes it with its contents afterwards, so tests can
// check exactly which names are left in it.
class VideoFileTest : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = test_support::FreshTestDirectory("fractal-video-test"); }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(VideoFileTest, EachFormatDecodesToItsFramesAtItsRate) {
    // The lossless case has an odd size on purpose, since RGB takes any size. The 4:2:0 cases need
    // even sides and are allowed a mean difference of 8 a sample, as both the chroma halving and
    // the codec lose detail.
    const struct {
        const char* name;
        VideoFormat format;
        const char* codec;
        const char* pixels;
        int32_t width;
        int32_t height;
        double mean;  // the mean difference of a sample after decoding, at most
        const char* why;
    } cases[] = {
        {"f.mkv", VideoFormat::Mkv, "ffv1", "bgr0", 33, 17, 0,
         "lossless RGB, and any size: exactly the pixels"},
        {"f.mp4", VideoFormat::Mp4, "h264", "yuv420p", 48, 32, 8, "H.264 at 4:2:0"},
        {"f.webm", VideoFormat::Webm, "vp9", "yuv420p", 48, 32, 8, "VP9 at 4:2:0"},
    };
    for (const auto& c : cases) {
        const std::vector<RgbPicture> film = TestFilm(c.width, c.height, 7);
        Write(dir_ / c.name, c.format, film, 25);
        const DecodedVideo video = DecodeVideo((dir_ / c.name).string());
        // Stops the test here, since the checks below mean nothing for a file that did not decode.
        ASSERT_EQ(video.error, "") << c.why;
        EXPECT_EQ(video.codec, c.codec) << c.why;
        EXPECT_EQ(video.pixelFormat, c.pixels) << c.why;
        EXPECT_EQ(video.width, c.width) << c.why;
        EXPECT_EQ(video.height, c.height) << c.why;
        // Compares the rate without dividing, so 25/1 and 50/2 both count as 25 frames a second.
        EXPECT_EQ(video.rateNumerator, 25 * video.rateDenominator) << c.why;
        // Must hold before the loop, which indexes the decoded frames by the film's count. A frame
        // lost at the end of the stream shows up here.
        ASSERT_EQ(video.frames.size(), film.size()) << c.why;
        for (size_t k = 0; k < film.size(); ++k) {
            EXPECT_LE(ApartOf(video.frames[k], film[k]).mean, c.mean) << c.why << ", frame " << k;
            // A limit of 0 marks the lossless format, whose samples must match one for one.
            if (c.mean == 0) {
                EXPECT_EQ(video.frames[k].samples, film[k].samples) << c.why << ", frame " << k;
            }
        }
    }
}

TEST_F(VideoFileTest, TheSameFramesAreTheSameFileByteForByte) {
    for (const VideoFormat format : {VideoFormat::Mp4, VideoFormat::Webm, VideoFormat::Mkv}) {
        const std::vector<RgbPicture> film = TestFilm(32, 24, 5);
        // The names have no extension: the container comes from the format argument, not from the
        // path.
        Write(dir_ / "a", format, film, 30);
        Write(dir_ / "b", format, film, 30);
        // Without this, two empty files would pass as equal.
        EXPECT_FALSE(ReadBytes(dir_ / "a").empty());
        EXPECT_EQ(ReadBytes(dir_ / "a"), ReadBytes(dir_ / "b")) << static_cast<int>(format);
        // No date, no version: nothing in the file that a later run would
        // write otherwise. Another frame makes another file.
        std::vector<RgbPicture> other = film;
        // Frame 3 is replaced by the pattern for k = 20, which shifts red by 180 instead of 27.
        // The change is large, so it should reach the file even through a lossy codec.
        other[3] = TestFrame(32, 24, 20);
        Write(dir_ / "c", format, other, 30);
        EXPECT_NE(ReadBytes(dir_ / "a"), ReadBytes(dir_ / "c")) << static_cast<int>(format);
    }
}

TEST_F(VideoFileTest, AVideoNotCommittedLeavesNothing) {
    const fs::path path = dir_ / "film.mp4";
    {
        // The inner scope ends the video's life without Commit, so its destructor has run before
        // the directory is looked at.
        VideoFile video(path.string(), VideoFormat::Mp4, 32, 24, 30);
        video.WriteFrame(TestFrame(32, 24, 0));
    }
    // Checks the whole directory rather than the one path, so a leftover working file under
    // another name would fail too.
    EXPECT_EQ(NamesIn(dir_), std::set<std::string>{});
    // Second half: with a file already at the path, an uncommitted video must leave its contents
    // as they were.
    test_support::WriteText(path, "the old film");
    {
        VideoFile video(path.string(), VideoFormat::Mkv, 32, 24, 30);
        video.WriteFrame(TestFrame(32, 24, 0));
    }
    EXPECT_EQ(test_support::ReadText(path), "the old film");
    EXPECT_EQ(NamesIn(dir_), std::set<std::string>{"film.mp4"});
}

TEST_F(VideoFileTest, AFileThatCannotBeMadeIsTheFilesFailure) {
    // The directory "missing" is never made, so no file can be created inside it.
    const fs::path path = dir_ / "missing" / "film.mkv";
    try {
        VideoFile video(path.string(), VideoFormat::Mkv, 4, 4, 30);
        // Reached only when the constructor did not throw. An exception of another type is not
        // caught below, and GoogleTest reports it as a failure.
        ADD_FAILURE() << "no failure";
    } catch (const FileFailure& failure) {
        EXPECT_EQ(PictureKindOf(failure), PictureFailureKind::FileCreate);
        EXPECT_EQ(std::string(failure.what()), "Cannot create file " + path.string());
    }
}

TEST(VideoFormat, NamesAndSizes) {
    EXPECT_EQ(VideoFormatOf("a.mp4"), VideoFormat::Mp4);
    EXPECT_EQ(VideoFormatOf("a.webm"), VideoFormat::Webm);
    EXPECT_EQ(VideoFormatOf("dir.mkv/a.mkv"), VideoFormat::Mkv);
    // Only the last extension counts, so a video extension in the middle of the name gives no
    // format.
    EXPECT_EQ(VideoFormatOf("a.mp4.png"), std::nullopt);
    EXPECT_EQ(VideoFormatOf("a.avi"), std::nullopt);
    const struct {
        VideoFormat format;
        int32_t width;
        int32_t height;
        bool fits;
        const char* why;
    } cases[] = {
        {VideoFormat::Mp4, 2, 2, true, "the smallest 4:2:0 picture"},
        {VideoFormat::Mp4, 3, 2, false, "an odd width has no whole chroma column"},
        {VideoFormat::Webm, 2, 5, false, "an odd height neither"},
        {VideoFormat::Mkv, 3, 5, true, "RGB takes any size"},
        {VideoFormat::Mkv, 0, 5, false, "no pixels"},
    };
    for (const auto& c : cases) {
        // The function answers with a reason, and an empty one means that the size fits; hence the
        // comparison of empty() with the expected flag.
        EXPECT_EQ(WhyVideoCannotHold(c.format, c.width, c.height).empty(), c.fits) << c.why;
    }
}

}  // namespace
}  // namespace fractal
