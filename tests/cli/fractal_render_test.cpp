// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built fractal-render as a user's script would.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "engine/default_request.h"
#include "engine/render_sweep.h"
#include "imagefile/grid_picture.h"
#include "imagefile/jpeg_encoder.h"
#include "imagefile/ppm_encoder.h"
#include "tests/imagefile/jpeg_decode.h"
#include "tests/imagefile/test_pictures.h"
#include "tests/support/shell.h"

namespace fractal {
namespace {

namespace fs = std::filesystem;

using ProcessResult = test_support::CommandResult;

// fractal-render with `args`, its standard error merged into the output.
ProcessResult RunRender(const std::string& args) {
    return test_support::RunCommand(std::string(FRACTAL_RENDER_PATH) + " " + args + " 2>&1");
}

std::set<std::string> NamesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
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
    const RenderRequest req = DefaultRequest(FractalKind::Julia, 31, 17, 50);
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
        std::string message;  // after "fractal-render: "
    };
    const Case cases[] = {
        {"--iterations 3x", "keep.ppm", 2, "--iterations: '3x' is not a valid integer value\n"},
        {"--view 0 1e3000 0 1", "keep.ppm", 1, "Floating point overflow\n"},
        {"--view 0 1e5000 0 1", "keep.ppm", 2,
         "--view: '1e5000' is not a valid floating point value\n"},
        {"--size 100000", "keep.ppm", 1, "Out of system resources\n"},
        {"--size ''", "keep.ppm", 2, "--size: '' is not a valid integer value\n"},
        {"--view 0 1e3000 0 1", "keep.jpg", 1, "Floating point overflow\n"},
        {"--size 0", "keep.jpg", 2,
         "--out: cannot write '{}': a JPEG picture needs at least one pixel\n"},
        // Refused at once, not after the render.
        {"--width 65501 --height 1 --iterations 1", "keep.jpg", 2,
         "--out: cannot write '{}': a JPEG picture is at most 65500 pixels wide and 65500 high, "
         "and this one is 65501 x 1 (a .ppm file has no such limit)\n"},
        {"--view 0 1e3000 0 1 --threads 3", "keep.ppm", 1, "Floating point overflow\n"},
        {"--threads 0", "keep.ppm", 2,
         "--threads: '0' is not a valid number of threads: give 1 or more\n"},
    };
    for (const Case& c : cases) {
        const fs::path out = dir_ / c.file;
        std::ofstream(out) << "previous picture";
        std::string message = "fractal-render: " + c.message;
        if (const size_t at = message.find("{}"); at != std::string::npos) {
            message.replace(at, 2, out.string());
        }
        const ProcessResult run = RunRender(c.args + " --out " + out.string());
        EXPECT_EQ(run.status, c.status) << c.args;
        EXPECT_EQ(run.out, message) << c.args;
        EXPECT_EQ(ReadFile(out), "previous picture") << c.args;
    }
    // No temporary is left beside either file.
    EXPECT_EQ(NamesIn(dir_), (std::set<std::string>{"keep.ppm", "keep.jpg"}));
}

TEST_F(FractalRender, FileFailuresGiveTheSystemsReason) {
    const fs::path missing = dir_ / "missing" / "x.ppm";
    ProcessResult run = RunRender("--size 4 --out " + missing.string());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "fractal-render: Cannot create file " + missing.string() +
                           ": No such file or directory\n");
    EXPECT_FALSE(fs::exists(missing));
    ASSERT_EQ(mkfifo((dir_ / "pipe.ppm").c_str(), 0644), 0);
    run = RunRender("--size 4 --out " + (dir_ / "pipe.ppm").string());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "fractal-render: Cannot create file " + (dir_ / "pipe.ppm").string() +
                           ": Not a regular file\n");
    EXPECT_TRUE(fs::is_fifo(dir_ / "pipe.ppm"));
}

TEST_F(FractalRender, AFileSizeLimitIsAFailedWriteWithNothingLeft) {
    const fs::path out = dir_ / "big.ppm";
    std::ofstream(out) << "previous picture";
    // The shell's limit is in blocks of at least 512 bytes; the picture is
    // 120 kB. Without SIGXFSZ ignored the process would be killed (153).
    const ProcessResult run =
        test_support::RunCommand("ulimit -f 8; " + std::string(FRACTAL_RENDER_PATH) +
                                 " --size 200 --out " + test_support::Quoted(out) + " 2>&1");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_EQ(run.out, "fractal-render: Cannot write file " + out.string() + ": File too large\n");
    EXPECT_EQ(ReadFile(out), "previous picture");
    EXPECT_EQ(NamesIn(dir_), std::set<std::string>{"big.ppm"});
}

// An address space large enough for the render but not for the file's
// bytes as well: the encoders' and the conversion's allocations fail after
// the sweep, and must end as the program's own failure, not an abort.
TEST_F(FractalRender, MemoryRunningOutAfterTheSweepIsReportedAndWritesNothing) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory needs more address space than the cap leaves";
#endif
    const std::string render =
        std::string(FRACTAL_RENDER_PATH) + " --size 2048 --iterations 1 --threads 1";
    const auto capped = [&](int64_t kib, const std::string& rest) {
        return test_support::RunCommand("ulimit -v " + std::to_string(kib) + "; " + render + rest +
                                        " 2>&1");
    };
    // The smallest cap, in steps of 2 MiB, under which the render alone
    // succeeds; the 16 MiB grid is the least it needs.
    constexpr int64_t kMiB = 1024;  // in the KiB that ulimit -v counts
    int64_t cap = 16 * kMiB;
    while (capped(cap, "").status != 0) {
        cap += 2 * kMiB;
        ASSERT_LT(cap, 1024 * kMiB) << "the render never fits";
    }
    for (const char* name : {"m.ppm", "m.jpg"}) {
        const fs::path out = dir_ / name;
        std::ofstream(out) << "previous picture";
        const ProcessResult run = capped(cap, " --out " + test_support::Quoted(out));
        EXPECT_EQ(run.status, 1) << name << ": " << run.out;
        EXPECT_EQ(run.out, "fractal-render: Out of system resources\n") << name;
        EXPECT_EQ(ReadFile(out), "previous picture") << name;
    }
    EXPECT_EQ(NamesIn(dir_), (std::set<std::string>{"m.ppm", "m.jpg"}));
}

TEST_F(FractalRender, OutputThatCannotBeWrittenIsAFailure) {
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    for (const char* args : {"--help", "--version", "--size 2"}) {
        const ProcessResult run = test_support::RunCommand(std::string(FRACTAL_RENDER_PATH) + " " +
                                                           args + " 2>&1 >/dev/full");
        EXPECT_EQ(run.status, 1) << args;
        EXPECT_EQ(run.out, "fractal-render: standard output: No space left on device\n") << args;
    }
}

TEST_F(FractalRender, AHiddenFileNamedLikeTheEndingIsWritten) {
    const ProcessResult run = test_support::RunCommand(
        "cd " + test_support::Quoted(dir_) + " && " + FRACTAL_RENDER_PATH + " --size 3 --out .ppm");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(ReadFile(dir_ / ".ppm").substr(0, 10), "P6\n3 3\n255");
}

TEST_F(FractalRender, ALinkedFileIsReplacedAndKeepsItsMode) {
    const fs::path real = dir_ / "real.ppm";
    std::ofstream(real) << "previous picture";
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("real.ppm", dir_ / "link.ppm");
    const ProcessResult run = RunRender("--size 3 --out " + (dir_ / "link.ppm").string());
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.ppm"));
    EXPECT_EQ(ReadFile(real).substr(0, 10), "P6\n3 3\n255");
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
}  // namespace fractal
