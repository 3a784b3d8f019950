// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built fractal-render as a user's script would.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/render_sweep.h"
#include "imagefile/grid_picture.h"
#include "imagefile/jpeg_encoder.h"
#include "imagefile/ppm_encoder.h"
#include "tests/imagefile/jpeg_decode.h"
#include "tests/imagefile/test_pictures.h"
#include "tests/support/default_request.h"
#include "tests/support/shell.h"

// JERR_IMAGE_TOO_BIG, the library's code for a side beyond 65500.
#include <jerror.h>
#include <jpeglib.h>

namespace fractal {
namespace {

namespace fs = std::filesystem;

using ProcessResult = test_support::CommandResult;

// fractal-render with `args`, its standard error merged into the output.
ProcessResult RunRender(const std::string& args) {
    return test_support::RunCommand(std::string(FRACTAL_RENDER_PATH) + " " + args + " 2>&1");
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FractalRender : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("fractal-render-test-" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(FractalRender, WritesThePpmOfTheSweepOnAnyNumberOfThreads) {
    const RenderRequest req = test_support::DefaultRequest(FractalKind::Julia, 31, 17, 50);
    const auto expected = EncodePpm(RenderSweep(req, 1));
    for (const char* threads : {"", " --threads 1", " --threads 4", " --threads 64"}) {
        const fs::path out = dir_ / "julia.ppm";
        const ProcessResult run = RunRender(
            "--kind julia --width 31 --height 17 --iterations 50 --out " + out.string() + threads);
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(run.out.substr(0, 12), "31x17 julia ") << run.out;
        EXPECT_NE(run.out.find(" ms\n"), std::string::npos) << run.out;
        const std::string file = ReadFile(out);
        EXPECT_EQ(file.substr(0, 12), "P6\n31 17\n255") << threads;
        EXPECT_EQ(file, std::string(expected.begin(), expected.end())) << threads;
        // No temporary file is left beside the picture.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
    }
}

TEST_F(FractalRender, EmptySizeWritesAnEmptyPicture) {
    const fs::path out = dir_ / "empty.ppm";
    const ProcessResult run = RunRender("--size -5 --out " + out.string());
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.substr(0, 16), "-5x-5 mandelbrot");
    EXPECT_EQ(ReadFile(out), "P6\n0 0\n255\n");
}

TEST_F(FractalRender, WritesTheJpegOfTheSweep) {
    const fs::path out = dir_ / "start.jpg";
    const ProcessResult run = RunRender("--width 31 --height 17 --out " + out.string());
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.substr(0, 17), "31x17 mandelbrot ") << run.out;
    const std::string file = ReadFile(out);
    const std::vector<uint8_t> bytes(file.begin(), file.end());
    // The same writer as the viewer's: the very bytes of the encoder.
    EXPECT_EQ(bytes, EncodeJpeg(RgbPictureFromGrid(jpeg_readback::StartGrid(31, 17))));
    const jpeg_readback::DecodedJpeg decoded = jpeg_readback::DecodeJpeg(bytes);
    EXPECT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.width, 31);
    EXPECT_EQ(decoded.height, 17);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(FractalRender, FailuresLeaveAnExistingFileAlone) {
    struct Case {
        std::string args;
        const char* file;
        int status;
        std::string message;
    };
    const std::string jpegTooBig = "JPEG error #" + std::to_string(JERR_IMAGE_TOO_BIG) + "\n";
    const Case cases[] = {
        {"--iterations 3x", "keep.ppm", 2, "'3x' is not a valid integer value\n"},
        {"--view 0 1e3000 0 1", "keep.ppm", 1, "Floating point overflow\n"},
        {"--view 0 1e5000 0 1", "keep.ppm", 2, "'1e5000' is not a valid floating point value\n"},
        {"--size 100000", "keep.ppm", 1, "Out of system resources\n"},
        {"--view 0 1e3000 0 1", "keep.jpg", 1, "Floating point overflow\n"},
        {"--size 0", "keep.jpg", 2, "Cannot write '{}': a JPEG picture needs at least one pixel\n"},
        {"--width 65501 --height 1 --iterations 1", "keep.jpg", 1, jpegTooBig},
        {"--view 0 1e3000 0 1 --threads 3", "keep.ppm", 1, "Floating point overflow\n"},
        {"--threads 0", "keep.ppm", 2, "'0' is not a valid number of threads: give 1 or more\n"},
    };
    for (const Case& c : cases) {
        const fs::path out = dir_ / c.file;
        std::ofstream(out) << "previous picture";
        std::string message = c.message;
        if (const size_t at = message.find("{}"); at != std::string::npos) {
            message.replace(at, 2, out.string());
        }
        const ProcessResult run = RunRender(c.args + " --out " + out.string());
        EXPECT_EQ(run.status, c.status) << c.args;
        EXPECT_EQ(run.out, message) << c.args;
        EXPECT_EQ(ReadFile(out), "previous picture") << c.args;
    }
    // No temporary is left beside either file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(FractalRender, UnwritablePlaceIsReported) {
    const fs::path out = dir_ / "missing" / "x.ppm";
    const ProcessResult run = RunRender("--size 4 --out " + out.string());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Cannot create file " + out.string() + "\n");
    EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace fractal
