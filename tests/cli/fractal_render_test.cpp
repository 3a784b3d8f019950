// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built fractal-render as a user's script would.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "cli/bands.h"
#include "cli/join_job.h"
#include "cli/render_job.h"
#include "engine/default_request.h"
#include "engine/failure.h"
#include "engine/render_sweep.h"
#include "engine/sweep_watcher.h"
#include "imagefile/grid_picture.h"
#include "imagefile/jpeg_encoder.h"
#include "imagefile/picture_failures.h"
#include "imagefile/picture_reader.h"
#include "imagefile/picture_stream.h"
#include "imagefile/ppm_encoder.h"
#include "imagefile/request_texts.h"
#include "tests/imagefile/jpeg_decode.h"
#include "tests/imagefile/test_pictures.h"
#include "tests/support/files.h"
#include "tests/support/shell.h"

namespace fractal {
namespace {

namespace fs = std::filesystem;

using ProcessResult = test_support::CommandResult;
using test_support::NamesIn;
using test_support::ReadText;

// fractal-render with `args`, its standard error merged into the output.
ProcessResult RunRender(const std::string& args) {
    return test_support::RunCommand(std::string(FRACTAL_RENDER_PATH) + " " + args + " 2>&1");
}

class FractalRender : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = test_support::FreshTestDirectory("fractal-render-test"); }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

// The file of a whole grid, made in memory in one band, with the request's
// texts as fractal-render writes them.
std::vector<uint8_t> WholeFile(const RenderRequest& request, PictureFormat format) {
    std::vector<uint8_t> bytes;
    const RgbPicture picture = RgbPictureFromGrid(RenderSweep(request, 1));
    const auto encoder = MakePictureEncoder(
        format,
        [&](std::span<const uint8_t> piece) {
            bytes.insert(bytes.end(), piece.begin(), piece.end());
        },
        request.width, request.height,
        RequestTexts({request, BoundsOf(request.view.window()), std::nullopt, NameAndVersion()}));
    encoder->WriteRows(picture);
    encoder->Finish();
    return bytes;
}

// A PPM's header after its comment lines: "31 17\n255\n".
std::string PpmSizeAndDepth(const std::string& file) {
    std::istringstream lines(file);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "P6");
    while (std::getline(lines, line) && line.starts_with("# ")) {
    }
    std::string depth;
    std::getline(lines, depth);
    return line + "\n" + depth + "\n";
}

TEST_F(FractalRender, WritesThePpmOfTheSweepOnAnyNumberOfThreads) {
    const RenderRequest req = DefaultRequest(FractalKind::Julia, 31, 17, 50);
    // The PPM records its request as a PNG does.
    const auto expected = WholeFile(req, PictureFormat::Ppm);
    for (const char* threads : {"", " --threads 1", " --threads 4", " --threads 64"}) {
        const fs::path out = dir_ / "julia.ppm";
        const ProcessResult run = RunRender(
            "--kind julia --width 31 --height 17 --iterations 50 --out " + out.string() + threads);
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(run.out.substr(0, 12), "31x17 julia ") << run.out;
        EXPECT_NE(run.out.find(" ms\n"), std::string::npos) << run.out;
        const std::string file = ReadText(out);
        EXPECT_EQ(PpmSizeAndDepth(file), "31 17\n255\n") << threads;
        EXPECT_NE(file.find("\n# fractal-kind julia\n"), std::string::npos) << threads;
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
    const std::string file = ReadText(out);
    EXPECT_EQ(PpmSizeAndDepth(file), "0 0\n255\n");
    EXPECT_TRUE(file.ends_with("\n0 0\n255\n")) << "no pixels";
}

TEST_F(FractalRender, WritesTheJpegOfTheSweep) {
    const fs::path out = dir_ / "start.jpg";
    const ProcessResult run = RunRender("--width 31 --height 17 --out " + out.string());
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.substr(0, 17), "31x17 mandelbrot ") << run.out;
    const std::string file = ReadText(out);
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
        // One row of this picture is beyond what the program holds at once.
        {"--width 2147483647 --height 1", "keep.ppm", 1, "Out of system resources\n"},
        {"--width 2147483647 --height 1", "keep.png", 1, "Out of system resources\n"},
        {"--view 0 1e3000 0 1", "keep.png", 1, "Floating point overflow\n"},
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
        EXPECT_EQ(ReadText(out), "previous picture") << c.args;
    }
    // No temporary is left beside any of the files.
    EXPECT_EQ(NamesIn(dir_), (std::set<std::string>{"keep.ppm", "keep.png", "keep.jpg"}));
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
    EXPECT_EQ(ReadText(out), "previous picture");
    EXPECT_EQ(NamesIn(dir_), std::set<std::string>{"big.ppm"});
}

// An address space large enough for the render but not for the file's
// bytes as well: the encoders' and the conversion's allocations fail after
// the sweep, and must end as the program's own failure, not an abort.
// The picture is rendered and written a band at a time, so writing needs
// hardly more memory than rendering: one step below what a render needs,
// every format fails the same way and leaves the old file.
TEST_F(FractalRender, MemoryRunningOutIsReportedAndWritesNothing) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory needs more address space than the cap leaves";
#endif
    const std::string render =
        std::string(FRACTAL_RENDER_PATH) + " --size 2048 --iterations 1 --threads 1";
    const auto capped = [&](int64_t kib, const std::string& rest) {
        return test_support::RunCommand("ulimit -v " + std::to_string(kib) + "; " + render + rest +
                                        " 2>&1");
    };
    // The smallest cap, in steps of 1 MiB, under which the render alone
    // succeeds; no program starts in 1 MiB.
    constexpr int64_t kMiB = 1024;  // in the KiB that ulimit -v counts
    int64_t cap = 1 * kMiB;
    while (capped(cap, "").status != 0) {
        cap += kMiB;
        ASSERT_LT(cap, 1024 * kMiB) << "the render never fits";
    }
    ASSERT_GT(cap, kMiB) << "even the smallest cap was enough";
    for (const char* name : {"m.ppm", "m.jpg", "m.png"}) {
        const fs::path out = dir_ / name;
        std::ofstream(out) << "previous picture";
        const ProcessResult run = capped(cap - kMiB, " --out " + test_support::Quoted(out));
        EXPECT_EQ(run.status, 1) << name << ": " << run.out;
        EXPECT_EQ(run.out, "fractal-render: Out of system resources\n") << name;
        EXPECT_EQ(ReadText(out), "previous picture") << name;
    }
    EXPECT_EQ(NamesIn(dir_), (std::set<std::string>{"m.ppm", "m.jpg", "m.png"}));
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

// The status line is the run's answer: when it cannot be printed, the run
// has failed, and a failed run writes no file.
TEST_F(FractalRender, AResultThatCannotBePrintedWritesNoFile) {
    const struct {
        const char* redirect;
        const char* reason;
    } cases[] = {
        {">&-", "Bad file descriptor"},
        {">/dev/full", "No space left on device"},
    };
    for (const auto& c : cases) {
        for (const char* name : {"c.ppm", "c.png", "c.jpg"}) {
            const ProcessResult run = test_support::RunCommand(
                std::string(FRACTAL_RENDER_PATH) + " --size 20 --out " +
                test_support::Quoted(dir_ / name) + " 2>&1 " + c.redirect + " | cat");
            EXPECT_EQ(run.status, 0) << "cat's status";
            EXPECT_EQ(run.out, std::string("fractal-render: standard output: ") + c.reason + "\n")
                << c.redirect << " " << name;
        }
        EXPECT_EQ(NamesIn(dir_), std::set<std::string>{}) << c.redirect;
    }
    // Into a pipe whose reader has gone: SIGPIPE ends the run, and still no
    // file is left.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    close(pipeEnds[0]);
    const std::string out = (dir_ / "c.png").string();
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        execl(FRACTAL_RENDER_PATH, FRACTAL_RENDER_PATH, "--size", "20", "--out", out.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGPIPE);
    EXPECT_EQ(NamesIn(dir_), std::set<std::string>{});
}

// A stop that arrives once the last band is written, while the file is
// flushed to disk or the result is reported, still ends the run with
// nothing written: the report sets the stop here, as a signal would.
TEST_F(FractalRender, AStopBeforeTheFileIsInPlaceWritesNothing) {
    for (const char* name : {"new.ppm", "new.png", "new.jpg", "old.ppm", "old.png", "old.jpg"}) {
        const fs::path path = dir_ / name;
        const bool existing = path.filename().string().starts_with("old");
        if (existing) {
            std::ofstream(path) << "previous picture";
        }
        RenderJob job;
        job.request = DefaultRequest(FractalKind::Julia, 23, 31, 40);
        job.outPath = path.string();
        job.outFormat = path.extension() == ".ppm"   ? PictureFormat::Ppm
                        : path.extension() == ".png" ? PictureFormat::Png
                                                     : PictureFormat::Jpeg;
        SweepWatcher watcher;
        bool reported = false;
        EXPECT_THROW(RenderInBands(job, 16, &watcher,
                                   [&] {
                                       reported = true;
                                       watcher.stopRequested.store(true);
                                   }),
                     SweepCancelled)
            << name;
        EXPECT_TRUE(reported) << name;
        if (existing) {
            EXPECT_EQ(ReadText(path), "previous picture") << name;
        }
    }
    EXPECT_EQ(NamesIn(dir_), (std::set<std::string>{"old.ppm", "old.png", "old.jpg"}));
}

TEST_F(FractalRender, AHiddenFileNamedLikeTheEndingIsWritten) {
    const ProcessResult run = test_support::RunCommand(
        "cd " + test_support::Quoted(dir_) + " && " + FRACTAL_RENDER_PATH + " --size 3 --out .ppm");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(PpmSizeAndDepth(ReadText(dir_ / ".ppm")), "3 3\n255\n");
}

TEST_F(FractalRender, ALinkedFileIsReplacedAndKeepsItsMode) {
    const fs::path real = dir_ / "real.ppm";
    std::ofstream(real) << "previous picture";
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("real.ppm", dir_ / "link.ppm");
    const ProcessResult run = RunRender("--size 3 --out " + (dir_ / "link.ppm").string());
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.ppm"));
    EXPECT_EQ(PpmSizeAndDepth(ReadText(real)), "3 3\n255\n");
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST_F(FractalRender, BandedFilesAreTheBytesOfTheWholeRenderInEveryFormat) {
    // 600 rows of 300 are three bands of at most 256 rows.
    const RenderRequest req = DefaultRequest(FractalKind::Mandelbrot, 300, 600, 30);
    const PixelGrid whole = RenderSweep(req, 1);
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
        {"whole.ppm", WholeFile(req, PictureFormat::Ppm)},
        {"whole.jpg", EncodeJpeg(RgbPictureFromGrid(whole))},
        {"whole.png", WholeFile(req, PictureFormat::Png)},
    };
    ASSERT_EQ(BandRowsFor(300), 256);
    for (const auto& [name, expected] : files) {
        const ProcessResult run =
            RunRender("--width 300 --height 600 --iterations 30 --out " + (dir_ / name).string());
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(Bytes(ReadText(dir_ / name)), expected) << name;
    }
}

TEST_F(FractalRender, AnyBandHeightWritesTheSameFile) {
    RenderJob job;
    job.request = DefaultRequest(FractalKind::Julia, 23, 31, 40);
    job.threads = 2;
    for (const PictureFormat format :
         {PictureFormat::Ppm, PictureFormat::Png, PictureFormat::Jpeg}) {
        job.outFormat = format;
        job.outPath = (dir_ / "whole").string();
        RenderInBands(job, 31);
        const std::string whole = ReadText(*job.outPath);
        for (const int32_t rows : {1, 7, 16}) {
            job.outPath = (dir_ / ("band" + std::to_string(rows))).string();
            RenderInBands(job, rows);
            EXPECT_EQ(ReadText(*job.outPath), whole) << rows << " rows a band";
        }
    }
}

TEST_F(FractalRender, FromAPngGivesTheSamePngAndTakesOverrides) {
    const fs::path first = dir_ / "first.png";
    const fs::path again = dir_ / "again.png";
    // Bounds that 15 digits do not give back, a subnormal and minus zero.
    const std::string request =
        "--kind julia --view -0.6666666666666666666 1e-4940 -0 0.30000000000000000001 "
        "--c -0.123456789012345678 0.75 --iterations 77 --factors 3 -7 300 --width 40 --height 30";
    ASSERT_EQ(RunRender(request + " --out " + first.string()).status, 0);
    const ProcessResult run = RunRender("--from " + first.string() + " --out " + again.string());
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.substr(0, 12), "40x30 julia ");
    EXPECT_EQ(ReadText(again), ReadText(first));

    const fs::path larger = dir_ / "larger.png";
    ASSERT_EQ(RunRender("--from " + first.string() + " --size 64 --out " + larger.string()).status,
              0);
    const RecordedRequest wide = RequestFromTexts(OpenPicture(larger.string())->texts());
    const RecordedRequest old = RequestFromTexts(OpenPicture(first.string())->texts());
    EXPECT_EQ(wide.request.width, 64);
    EXPECT_EQ(wide.request.height, 64);
    EXPECT_EQ(RequestTexts({wide.request, wide.bounds, {}, ""})[1],
              RequestTexts({old.request, old.bounds, {}, ""})[1])
        << "the view is the recorded one";
    EXPECT_EQ(wide.request.MaxIterations, 77);
}

TEST_F(FractalRender, TheResultLineNamesWhatWasRendered) {
    const std::string file = " --out " + (dir_ / "x.png").string();
    const struct {
        std::string args;
        std::string start;
    } cases[] = {
        {"--width 12 --height 10" + file, "12x10 mandelbrot "},
        {"--width 12 --height 10 --rows 4 3" + file, "12x3 rows 4-6 mandelbrot "},
        {"--kind julia --width 12 --height 10 --rows 9 1", "12x1 rows 9-9 julia "},
    };
    for (const auto& c : cases) {
        const ProcessResult run = RunRender(c.args);
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(run.out.substr(0, c.start.size()), c.start) << c.args;
    }
}

TEST_F(FractalRender, FromReadsAPpmAsItReadsAPng) {
    const std::string request =
        "--kind julia --view -1 1 -0.5 0.75 --c 0.25 -0.5 --width 9 "
        "--height 7 --iterations 60 --factors 3 4 5";
    const fs::path ppm = dir_ / "first.ppm";
    const fs::path png = dir_ / "first.png";
    ASSERT_EQ(RunRender(request + " --out " + ppm.string()).status, 0);
    ASSERT_EQ(RunRender(request + " --out " + png.string()).status, 0);
    const struct {
        fs::path from;
        fs::path same;
    } cases[] = {{ppm, png}, {png, ppm}, {ppm, ppm}};
    for (const auto& c : cases) {
        const fs::path again = dir_ / ("again" + c.same.extension().string());
        const ProcessResult run =
            RunRender("--from " + c.from.string() + " --out " + again.string());
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(ReadText(again), ReadText(c.same)) << c.from << " to " << again;
    }
}

TEST_F(FractalRender, FromAFileThatRecordsNoRequestIsRefused) {
    // A PPM of another program, without comment lines.
    const fs::path ppm = dir_ / "plain.ppm";
    std::ofstream(ppm, std::ios::binary) << "P6\n1 1\n255\n" << std::string(3, '\0');
    const fs::path png = dir_ / "cut.png";
    ASSERT_EQ(RunRender("--size 4 --out " + png.string()).status, 0);
    std::string text = ReadText(png);
    const size_t at = text.find("fractal-xmin");
    ASSERT_NE(at, std::string::npos);
    text.replace(at + 13, 4, "-2,3");  // same length; the chunk's CRC now fails
    std::ofstream(png, std::ios::binary) << text;
    const struct {
        fs::path path;
        std::string message;
    } cases[] = {
        {ppm, "fractal-render: --from: " + ppm.string() + ": fractal-kind: the text is missing\n"},
        {png, "fractal-render: --from: " + png.string() + ": is damaged"},
    };
    for (const auto& c : cases) {
        const ProcessResult run =
            RunRender("--from " + c.path.string() + " --out " + (dir_ / "x.png").string());
        EXPECT_EQ(run.status, 2) << run.out;
        EXPECT_EQ(run.out.substr(0, c.message.size()), c.message);
    }
    EXPECT_FALSE(fs::exists(dir_ / "x.png"));
}

// Renders the bands that --split gives as files `stem`<first>.<ending>.
std::vector<std::string> RenderBands(const std::string& request, int bands, const fs::path& stem,
                                     const std::string& ending) {
    const ProcessResult split = RunRender(request + " --split " + std::to_string(bands));
    std::istringstream lines(split.out);
    std::vector<std::string> paths;
    int32_t first = 0;
    int32_t count = 0;
    while (lines >> first >> count) {
        paths.push_back(stem.string() + std::to_string(first) + ending);
        const ProcessResult run = RunRender(request + " --rows " + std::to_string(first) + " " +
                                            std::to_string(count) + " --out " + paths.back());
        EXPECT_EQ(run.status, 0) << run.out;
    }
    EXPECT_EQ(paths.size(), static_cast<size_t>(bands)) << split.out;
    return paths;
}

std::string Words(const std::vector<std::string>& paths) {
    std::string words;
    for (const std::string& path : paths) {
        words += " " + path;
    }
    return words;
}

TEST_F(FractalRender, SplitCutsTheRowsItIsGiven) {
    const struct {
        std::string args;
        std::string lines;
        const char* why;
    } cases[] = {
        {"--size 10 --split 3", "0 3\n3 3\n6 4\n", "the whole picture"},
        {"--size 10 --rows 4 6 --split 3", "4 2\n6 2\n8 2\n", "a band of it"},
        {"--size 10 --rows 9 1 --split 1", "9 1\n", "its last row"},
    };
    for (const auto& c : cases) {
        const ProcessResult run = RunRender(c.args);
        EXPECT_EQ(run.status, 0) << c.why;
        EXPECT_EQ(run.out, c.lines) << c.why;
    }
    // A band's own rows, as --from reads them back.
    const fs::path band = dir_ / "band.png";
    ASSERT_EQ(RunRender("--size 100 --iterations 5 --rows 33 33 --out " + band.string()).status, 0);
    const ProcessResult run = RunRender("--from " + band.string() + " --split 2");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "33 16\n49 17\n");
}

TEST_F(FractalRender, JoinedBandsAreTheWholeRenderInEveryFormat) {
    const std::string request = "--kind julia2 --width 37 --height 50 --iterations 40";
    std::vector<std::string> bands = RenderBands(request, 3, dir_ / "p", ".png");
    const std::vector<std::string> ppm = RenderBands(request, 2, dir_ / "q", ".ppm");
    for (const char* name : {"whole.ppm", "whole.png", "whole.jpg"}) {
        ASSERT_EQ(RunRender(request + " --out " + (dir_ / name).string()).status, 0);
        for (const auto& set : {bands, ppm}) {
            // Out of order on purpose: the bands say where they go.
            std::vector<std::string> reversed(set.rbegin(), set.rend());
            const fs::path joined = dir_ / (std::string("joined-") + name);
            const ProcessResult run =
                RunRender("--join" + Words(reversed) + " --out " + joined.string());
            ASSERT_EQ(run.status, 0) << run.out;
            EXPECT_EQ(ReadText(joined), ReadText(dir_ / name)) << name << Words(set);
        }
    }
}

// A join is stopped as a render is: by a stop asked for on the way (a
// signal's), with nothing written.
TEST_F(FractalRender, AStoppedJoinWritesNothing) {
    const std::vector<std::string> bands =
        RenderBands("--width 20 --height 30 --iterations 20", 2, dir_ / "b", ".ppm");
    const std::set<std::string> before = NamesIn(dir_);
    SweepWatcher watcher;
    EXPECT_THROW(JoinBands(bands, (dir_ / "joined.png").string(), PictureFormat::Png, &watcher,
                           [&] { watcher.stopRequested.store(true); }),
                 SweepCancelled);
    EXPECT_EQ(NamesIn(dir_), before);
}

// The smallest address-space cap, to 1 MiB, under which `args` run: what
// the program and the shared libraries it loads take before any work.
int64_t SmallestCapKiB(const std::string& args) {
    int64_t fits = int64_t{4} << 20;  // KiB, as ulimit -v counts
    int64_t fails = 0;
    while (fits - fails > 1024) {
        const int64_t cap = (fits + fails) / 2;
        const bool ran = test_support::RunCommand("ulimit -v " + std::to_string(cap) + "; " +
                                                  std::string(FRACTAL_RENDER_PATH) + " " + args +
                                                  " >/dev/null 2>&1")
                             .status == 0;
        (ran ? fits : fails) = cap;
    }
    return fits;
}

// A join holds as many rows at once as the render of its bands' width:
// here 16 rows of 262144 pixels (12 MB), not 64 (50 MB), so it fits in an
// address space that the larger band would not. The cap is 41 MB above
// what the program needs to start, which the libraries it links set.
TEST_F(FractalRender, AJoinHoldsNoMoreRowsThanTheRenderOfItsWidth) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory needs more address space than the cap leaves";
#endif
    ASSERT_EQ(BandRowsFor(262144), 16);
    const fs::path band = dir_ / "wide.png";
    const fs::path joined = dir_ / "joined.png";
    ASSERT_EQ(
        RunRender("--width 262144 --height 64 --rows 0 64 --iterations 1 --out " + band.string())
            .status,
        0);
    const int64_t cap = SmallestCapKiB("--size 1 --iterations 1 --threads 1") + 41000;
    const ProcessResult run = test_support::RunCommand(
        "ulimit -v " + std::to_string(cap) + "; " + std::string(FRACTAL_RENDER_PATH) + " --join " +
        test_support::Quoted(band) + " --out " + test_support::Quoted(joined) + " 2>&1");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto fromBand = OpenPicture(band.string());
    const auto fromJoin = OpenPicture(joined.string());
    for (int32_t row = 0; row < 64; row += 16) {
        EXPECT_TRUE(fromBand->ReadRows(16).samples == fromJoin->ReadRows(16).samples) << row;
    }
}

// A band replaced by another picture's between the checks and the copy:
// the join copies the very file it checked, even when another took its
// name, and refuses one whose bytes were written over meanwhile.
TEST_F(FractalRender, ABandReplacedAfterTheChecksIsNotCopied) {
    const std::string request = "--kind julia --width 30 --height 40 --iterations 30";
    for (const std::string ending : {".png", ".ppm"}) {
        const std::vector<std::string> bands = RenderBands(request, 3, dir_ / "b", ending);
        const fs::path other = dir_ / ("other" + ending);
        ASSERT_EQ(RunRender("--kind julia --width 30 --height 40 --iterations 31 --rows 13 13 "
                            "--out " +
                            other.string())
                      .status,
                  0);
        const fs::path whole = dir_ / ("whole" + ending);
        ASSERT_EQ(RunRender(request + " --out " + whole.string()).status, 0);
        const std::string kept = ReadText(bands[1]);
        const fs::path joined = dir_ / ("joined" + ending);
        const PictureFormat format = ending == ".png" ? PictureFormat::Png : PictureFormat::Ppm;
        // Renamed over the band, as a tool that replaces files safely does.
        JoinBands(bands, joined.string(), format, nullptr, [&] {
            fs::copy_file(other, bands[1] + ".new");
            fs::rename(bands[1] + ".new", bands[1]);
        });
        EXPECT_TRUE(ReadText(joined) == ReadText(whole)) << ending << ": not the whole picture";
        fs::remove(joined);
        // Written over the band's own bytes, as cp does.
        std::ofstream(bands[1], std::ios::binary) << kept;
        std::optional<PictureFailureKind> kind;
        std::string message;
        try {
            JoinBands(bands, joined.string(), format, nullptr,
                      [&] { std::ofstream(bands[1], std::ios::binary) << ReadText(other); });
        } catch (const Failure& failure) {
            kind = PictureKindOf(failure);
            message = failure.what();
        }
        EXPECT_EQ(message, "--join: " + bands[1] + ": changed while the bands were joined")
            << ending;
        EXPECT_EQ(kind, PictureFailureKind::FileRead) << ending;
        EXPECT_FALSE(fs::exists(joined)) << ending;
    }
}

TEST_F(FractalRender, JoinRefusesBandsThatDoNotMakeOnePicture) {
    const std::string request = "--width 20 --height 30 --iterations 20";
    const std::vector<std::string> bands = RenderBands(request, 3, dir_ / "b", ".png");
    const fs::path wide = dir_ / "wide.png";
    const fs::path other = dir_ / "other.png";
    const fs::path plain = dir_ / "plain.ppm";
    ASSERT_EQ(RunRender(request + " --rows 0 15 --out " + wide.string()).status, 0);
    ASSERT_EQ(
        RunRender("--width 20 --height 30 --iterations 21 --rows 20 10 --out " + other.string())
            .status,
        0);
    std::ofstream(plain, std::ios::binary) << "P6\n1 1\n255\n" << std::string(3, '\0');
    // A band of ours whose texts and header both claim a row of 2^28 + 1
    // pixels, beyond any render; its pixels are missing too.
    const fs::path wider = dir_ / "wider.ppm";
    ASSERT_EQ(RunRender(request + " --rows 0 10 --out " + wider.string()).status, 0);
    std::string header = ReadText(wider).substr(0, ReadText(wider).find("\n20 10\n255\n"));
    header.replace(header.find("fractal-width 20"), 16, "fractal-width 268435457");
    std::ofstream(wider, std::ios::binary) << header << "\n268435457 10\n255\n";
    // A band whose picture is -2^31 rows high: its checks must not wrap.
    const fs::path lowest = dir_ / "lowest.ppm";
    ASSERT_EQ(RunRender(request + " --rows 0 10 --out " + lowest.string()).status, 0);
    std::string band = ReadText(lowest);
    band.replace(band.find("fractal-height 30"), 17, "fractal-height -2147483648");
    std::ofstream(lowest, std::ios::binary) << band;
    // A band of another version of the program, whose text would also move
    // a terminal's cursor if it were shown as it is.
    const fs::path version = dir_ / "version.ppm";
    ASSERT_EQ(RunRender(request + " --rows 20 10 --out " + version.string()).status, 0);
    band = ReadText(version);
    band.replace(band.find(NameAndVersion()), NameAndVersion().size(),
                 "fractal-render 0.0.9\x1b[2J");
    std::ofstream(version, std::ios::binary) << band;
    const struct {
        std::vector<std::string> paths;
        std::string message;
    } cases[] = {
        {{bands[0], bands[2]}, "fractal-render: --join: rows 10 to 19 are in no band\n"},
        {{bands[0], bands[1]}, "fractal-render: --join: rows 20 to 29 are in no band\n"},
        {{bands[0], bands[1], bands[2], wide.string()},
         "fractal-render: --join: rows 0 to 9 are in both " + bands[0] + " and " + wide.string() +
             "\n"},
        {{wide.string(), bands[1], bands[2]},
         "fractal-render: --join: rows 10 to 14 are in both " + wide.string() + " and " + bands[1] +
             "\n"},
        {{bands[0], bands[1], other.string()},
         "fractal-render: --join: " + other.string() + " is a band of another picture than " +
             bands[0] + ": its fractal-iterations is '21', not '20'\n"},
        {{bands[0], bands[1], version.string()},
         "fractal-render: --join: " + version.string() + " is a band of another picture than " +
             bands[0] + ": its Software is 'fractal-render 0.0.9\\x1b[2J', not '" +
             NameAndVersion() + "'\n"},
        {{wider.string(), bands[1], bands[2]},
         "fractal-render: --join: " + wider.string() +
             ": its width is more than this program renders\n"},
        {{bands[0], plain.string()},
         "fractal-render: --join: " + plain.string() + ": fractal-kind: the text is missing\n"},
        {{lowest.string()},
         "fractal-render: --join: " + lowest.string() + ": its rows are not within its picture\n"},
    };
    for (const auto& c : cases) {
        const fs::path out = dir_ / "joined.png";
        const ProcessResult run = RunRender("--join" + Words(c.paths) + " --out " + out.string());
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_EQ(run.out, c.message);
        EXPECT_FALSE(fs::exists(out)) << c.message;
    }
}

// Bands read from pipes, the system's reasons and the limits of the
// formats: each case as a shell runs it, with its status and its message.
TEST_F(FractalRender, JoinAndFromSayWhatIsWrongInTheirOwnWords) {
    const std::string request = "--width 20 --height 30 --iterations 20";
    const std::vector<std::string> ppm = RenderBands(request, 3, dir_ / "p", ".ppm");
    const std::vector<std::string> png = RenderBands(request, 2, dir_ / "q", ".png");
    const fs::path whole = dir_ / "whole.ppm";
    ASSERT_EQ(RunRender(request + " --out " + whole.string()).status, 0);
    const fs::path wide = dir_ / "wide.ppm";
    ASSERT_EQ(RunRender("--width 65501 --height 2 --rows 0 2 --iterations 1 --out " + wide.string())
                  .status,
              0);
    const fs::path cut = dir_ / "cut.png";
    const std::string full = ReadText(png[0]);
    std::ofstream(cut, std::ios::binary) << full.substr(0, full.find("IDAT") + 40);
    const std::string render = std::string(FRACTAL_RENDER_PATH) + " ";
    const fs::path joined = dir_ / "joined.ppm";
    const std::string out = " --out " + joined.string() + " 2>&1";
    const struct {
        std::string command;
        int status;
        std::string message;  // its end, after the band's name, for the open files
    } cases[] = {
        {"bash -c '" + render + "--join <(cat " + ppm[0] + ") <(cat " + ppm[1] + ") <(cat " +
             ppm[2] + ")" + out + "'",
         0, ""},
        {"bash -c '" + render + "--join <(cat " + png[1] + ") <(cat " + png[0] + ")" + out + "'", 0,
         ""},
        // The limit inside, the redirection outside: the shell's own
        // redirections need descriptors beyond it.
        {"(ulimit -n 5; exec " + render + "--join" + Words(ppm) + " --out " + joined.string() +
             ") 2>&1",
         // Which band meets the limit depends on what the test inherits.
         1, ": cannot be opened: Too many open files\n"},
        {render + "--join " + wide.string() + " --out " + (dir_ / "wide.jpg").string() + " 2>&1", 2,
         "fractal-render: --out: cannot write '" + (dir_ / "wide.jpg").string() +
             "': a JPEG picture is at most 65500 pixels wide and 65500 high, and this one is "
             "65501 x 2 (a .ppm file has no such limit)\n"},
        {render + "--from " + png[1] + " --size 10" + out, 2,
         "fractal-render: --from: " + png[1] +
             " is a band of rows 15 to 29, which are not within the picture's 0 to 9\n"},
        {render + "--from " + cut.string() + out, 2,
         "fractal-render: --from: " + cut.string() + ": is damaged: Read Error\n"},
    };
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' own checks open files, and fail, under the limit.
    constexpr bool kUnderTheLimitToo = false;
#else
    constexpr bool kUnderTheLimitToo = true;
#endif
    for (const auto& c : cases) {
        if (c.message.starts_with(": ") && !kUnderTheLimitToo) {
            continue;
        }
        fs::remove(joined);
        const ProcessResult run = test_support::RunCommand(c.command);
        EXPECT_EQ(run.status, c.status) << c.command;
        if (c.message.starts_with(": ")) {
            EXPECT_TRUE(run.out.starts_with("fractal-render: --join: " + dir_.string()) &&
                        run.out.ends_with(c.message))
                << run.out;
        } else {
            EXPECT_EQ(run.out, c.message) << c.command;
        }
        EXPECT_EQ(fs::exists(joined), c.status == 0) << c.command;
        if (c.status == 0) {
            EXPECT_TRUE(ReadText(joined) == ReadText(whole)) << c.command;
        }
    }
    EXPECT_FALSE(fs::exists(dir_ / "wide.jpg"));
}

// --keep keeps a file only when it is complete and records exactly the
// request and rows asked for; anything else is rendered again. A kept file
// is the very file that was there (same inode), a rendered one the render.
TEST_F(FractalRender, KeepKeepsOnlyAFileThatRecordsExactlyTheRequest) {
    const std::string request = "--kind julia --width 30 --height 40";
    const std::string cap = " --iterations 25";
    const struct {
        std::string made;    // options that made the existing file
        std::string asked;   // options of the run with --keep
        const char* ending;  // of the file
        bool kept;
        const char* why;
    } cases[] = {
        {request + cap + " --rows 5 20", request + cap + " --rows 5 20", ".png", true,
         "the same band"},
        {request + cap + " --rows 5 20", request + cap + " --rows 5 20", ".ppm", true,
         "a PPM band records it"},
        {request + cap, request + cap, ".png", true, "a whole PNG records its request"},
        {request + cap + " --rows 5 20", request + cap + " --rows 5 21", ".png", false,
         "other rows"},
        {request + cap + " --rows 5 20", request + " --iterations 26 --rows 5 20", ".png", false,
         "another cap"},
        {request + cap + " --rows 5 20",
         request + cap + " --view -1.5 1.5 -1.5 1.500000000000000001 --rows 5 20", ".png", false,
         "a view one digit apart"},
        {request + cap + " --rows 0 40", request + cap, ".png", false,
         "a band of all rows is not the whole"},
        {request + cap, request + cap, ".ppm", true, "a whole PPM records its request too"},
        {request + cap, request + " --iterations 26", ".ppm", false, "a whole PPM of another cap"},
    };
    for (const auto& c : cases) {
        const fs::path out = dir_ / (std::string("x") + c.ending);
        const fs::path fresh = dir_ / (std::string("fresh") + c.ending);
        ASSERT_EQ(RunRender(c.made + " --out " + out.string()).status, 0) << c.why;
        ASSERT_EQ(RunRender(c.asked + " --out " + fresh.string()).status, 0) << c.why;
        struct stat before {};
        ASSERT_EQ(stat(out.c_str(), &before), 0);
        const ProcessResult run = RunRender(c.asked + " --keep --out " + out.string());
        ASSERT_EQ(run.status, 0) << c.why << ": " << run.out;
        EXPECT_EQ(run.out.ends_with(" kept\n"), c.kept) << c.why << ": " << run.out;
        struct stat after {};
        ASSERT_EQ(stat(out.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino == before.st_ino, c.kept) << c.why;
        EXPECT_TRUE(ReadText(out) == ReadText(fresh)) << c.why;
        fs::remove(out);
        fs::remove(fresh);
    }
}

// A file of the right texts whose pixels are cut short, or damaged where
// the format can tell (a PNG's checksums), is not complete: it is rendered
// again, not kept.
TEST_F(FractalRender, KeepRendersADamagedFileAgain) {
    const std::string request = "--width 30 --height 40 --iterations 25 --rows 0 20 --out ";
    const struct {
        const char* ending;
        size_t cut;      // bytes cut off the end
        size_t garbled;  // bytes overwritten this far from the end
        const char* why;
    } cases[] = {
        {".png", 5, 0, "a PNG without the end of its last chunk"},
        {".png", 0, 30, "a PNG whose compressed pixels fail their checksum"},
        {".ppm", 1, 0, "a PPM one byte short"},
    };
    for (const auto& c : cases) {
        const fs::path out = dir_ / (std::string("band") + c.ending);
        ASSERT_EQ(RunRender(request + out.string()).status, 0);
        const std::string whole = ReadText(out);
        std::string damaged = whole.substr(0, whole.size() - c.cut);
        if (c.garbled > 0) {
            damaged.replace(damaged.size() - c.garbled, 4, "xxxx");
        }
        test_support::WriteText(out, damaged);
        const ProcessResult run = RunRender(request + out.string() + " --keep");
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(run.out.find("kept"), std::string::npos) << c.why << ": " << run.out;
        EXPECT_TRUE(ReadText(out) == whole) << c.why;
    }
    const ProcessResult alone = RunRender("--size 5 --keep");
    EXPECT_EQ(alone.status, 2);
    EXPECT_EQ(alone.out, "fractal-render: --keep: give --out FILE, the file to keep\n");
}

// --print-views with --out meets the failure of creating the film's first
// file before printing the plan: the video, or frame 0 of a pattern.
TEST_F(FractalRender, PrintViewsChecksTheFilmsFirstFile) {
    const std::string film = "--size 8 --zoom-to -1 0 -0.5 0.5 --frames 2 --print-views --out ";
    const std::string missing = (dir_ / "none").string();
    const struct {
        std::string out;
        int status;
        std::string message;
    } cases[] = {
        {missing + "/film.mkv", 1,
         "fractal-render: Cannot create file " + missing +
             "/film.mkv: No such file or directory\n"},
        {missing + "/z-%03d.png", 1,
         "fractal-render: Cannot create file " + missing +
             "/z-000.png: No such file or directory\n"},
        {(dir_ / "z-%03d.png").string(), 0, "0 -2.3 0.7 -1.5 1.5\n1 -1 0 -0.5 0.5\n"},
    };
    for (const auto& c : cases) {
        const ProcessResult run = RunRender(film + c.out);
        EXPECT_EQ(run.status, c.status) << c.out;
        EXPECT_EQ(run.out, c.message) << c.out;
    }
    EXPECT_EQ(NamesIn(dir_), std::set<std::string>{});
}

// --split with --out meets every refusal the joined file would meet before
// any band is rendered, and prints no band then.
TEST_F(FractalRender, SplitChecksTheFileTheBandsAreJoinedInto) {
    const struct {
        std::string args;
        int status;
        std::string message;
    } cases[] = {
        {"--out " + (dir_ / "none" / "x.png").string(), 1,
         "fractal-render: Cannot create file " + (dir_ / "none" / "x.png").string() +
             ": No such file or directory\n"},
        {"--out " + (dir_ / "x.gif").string(), 2,
         "fractal-render: --out: cannot write '" + (dir_ / "x.gif").string() +
             "': the file name must end in .ppm, .png or .jpg\n"},
        {"--width 65501 --height 2 --out " + (dir_ / "x.jpg").string(), 2,
         "fractal-render: --out: cannot write '" + (dir_ / "x.jpg").string() +
             "': a JPEG picture is at most 65500 pixels wide and 65500 high, and this one is "
             "65501 x 2 (a .ppm file has no such limit)\n"},
        {"--out " + (dir_ / "x.png").string(), 0, "0 150\n150 150\n"},
    };
    for (const auto& c : cases) {
        const ProcessResult run = RunRender(c.args + " --split 2");
        EXPECT_EQ(run.status, c.status) << c.args;
        EXPECT_EQ(run.out, c.message) << c.args;
    }
    EXPECT_EQ(NamesIn(dir_), std::set<std::string>{});
}

}  // namespace
}  // namespace fractal
