// SPDX-License-Identifier: GPL-3.0-or-later
// Zoom films from the built fractal-render: the plan it prints, the frames
// it writes, resuming, and the command lines it refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/frame_pattern.h"
#include "engine/bound_text.h"
#include "engine/failure.h"
#include "imagefile/picture_reader.h"
#include "imagefile/request_texts.h"
#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/videofile/video_decode.h"

namespace fractal {
namespace {

namespace fs = std::filesystem;

using test_support::CommandResult;
using test_support::Lines;
using test_support::NamesIn;
using test_support::Quoted;
using test_support::ReadText;

// fractal-render with `args`, its standard error merged into the output.
CommandResult RunRender(const std::string& args) {
    // The arguments join the command line as they are, so a path in `args` must already be quoted,
    // which is what Quoted and Pattern are for. Because standard error is merged, a test can
    // compare a refusal and a normal summary through the same `out`.
    return test_support::RunCommand(std::string(FRACTAL_RENDER_PATH) + " " + args + " 2>&1");
}

// A small film: a deep zoom from the default view, 40 x 30 pixels.
const std::string kFilm =
    "--width 40 --height 30 --iterations 200 --zoom-to -0.7454 -0.7452 0.1130 0.1132 --frames 6";

// Several tests count or list everything in `dir_`, so each test needs a directory holding nothing
// but its own files. SetUp makes it before the test body and TearDown removes it with all its
// contents, also after a failed ASSERT.
class Film : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = test_support::FreshTestDirectory("fractal-film-test"); }
    void TearDown() override { fs::remove_all(dir_); }

    // Gives the unquoted path of frame `k`, for opening the file from the test. The number is
    // filled in by the same functions the FramePattern test checks: "zoom-%03d.png" with 4 gives
    // zoom-004.png in `dir_`.
    std::string Frame(const std::string& name, int32_t k) const {
        return (dir_ / FramePath(ReadFramePattern(name), k)).string();
    }
    // The counterpart of Frame for command lines: the path is quoted and its number field is left
    // unfilled, since the program fills it in. It serves equally for names without a field, such
    // as film.mkv.
    std::string Pattern(const std::string& name) const { return Quoted(dir_ / name); }

    fs::path dir_;
};

// Writes the bounds in the order and spacing of a --print-views line after its frame number. The
// same text can therefore be compared with such a line or passed to --view.
std::string ViewText(const ViewBounds& view) {
    return ExactBoundText(view.Xmin) + " " + ExactBoundText(view.Xmax) + " " +
           ExactBoundText(view.Ymin) + " " + ExactBoundText(view.Ymax);
}

// The file's identity and last change: a kept file keeps both.
struct Stamp {
    // Tells a file replaced by a new one of the same name from the old file, even when both carry
    // the same time.
    ino_t inode = 0;
    // Catches a file rewritten in place, which would keep its inode.
    int64_t changed = 0;  // nanoseconds
    friend bool operator==(const Stamp&, const Stamp&) = default;
};

Stamp StampOf(const std::string& path) {
    // The struct starts zeroed, so if stat fails the test records the failure and goes on with a
    // stamp of zeros instead of reading unset memory.
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    // The seconds are widened to 64 bits before the multiplication, as nanoseconds since 1970 do
    // not fit in 32 bits. For example, 2 s and 5 ns become 2000000005.
    return {st.st_ino, int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
}

// Decodes the whole picture in one read of `height` rows and finishes the reader after it.
// Comparing these samples ignores how the file is packed and which texts it records, so two files
// with different bytes can still count as the same picture.
RgbPicture PixelsOf(const std::string& path) {
    const auto reader = OpenPicture(path);
    RgbPicture rows = reader->ReadRows(reader->height());
    reader->Finish();
    return rows;
}

// Checks the pattern functions directly, without running the program. The other tests rely on them
// through Frame, so a failure here can make those fail as well.
TEST(FramePattern, OneNumberFieldNamesEachFrame) {
    const struct {
        const char* pattern;
        int32_t frame;
        const char* path;
        const char* why;
    } cases[] = {
        {"zoom-%05d.png", 42, "zoom-00042.png", "zeros to five digits"},
        {"z%d.ppm", 1234, "z1234.ppm", "no width: as many digits as the number"},
        {"z%3d.jpg", 7, "z  7.jpg", "blanks without the 0 flag, as printf"},
        {"100%%-%02d.png", 123, "100%-123.png", "%% is a percent sign; a longer number"},
        {"dir/%04d/x.png", 3, "dir/0003/x.png", "the field anywhere in the name"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FramePath(ReadFramePattern(c.pattern), c.frame), c.path) << c.why;
    }
    // Each refusal must quote the whole pattern and name the right one of three faults: no field,
    // more than one field, or a % that starts none. %100d belongs to the last kind although printf
    // would accept it, and so does a % that ends the name.
    const struct {
        const char* pattern;
        const char* message;
    } wrong[] = {
        {"zoom.png", "'zoom.png' has no number field for the frame numbers, such as %05d"},
        {"z-%d-%d.png", "'z-%d-%d.png' has more than one number field: give one, such as %05d"},
        {"z-%s.png",
         "'z-%s.png' holds a % that starts no number field: write the frame number as "
         "%d or %05d, and a percent sign as %%"},
        {"z-%05x.png",
         "'z-%05x.png' holds a % that starts no number field: write the frame "
         "number as %d or %05d, and a percent sign as %%"},
        {"z-%100d.png",
         "'z-%100d.png' holds a % that starts no number field: write the frame "
         "number as %d or %05d, and a percent sign as %%"},
        {"z-%",
         "'z-%' holds a % that starts no number field: write the frame number as %d or "
         "%05d, and a percent sign as %%"},
    };
    for (const auto& c : wrong) {
        // The ADD_FAILURE is reached only when the pattern is accepted. An exception of another
        // type than Failure is not caught here, and GoogleTest reports it as a failure of the
        // test.
        try {
            (void)ReadFramePattern(c.pattern);
            ADD_FAILURE() << c.pattern;
        } catch (const Failure& failure) {
            EXPECT_EQ(std::string(failure.what()), c.message);
        }
    }
}

// Runs the program once for each bad command line and expects exit status 2, the refusal as the
// first line of output, and an untouched directory. Most cases differ from a valid film in one
// option, so the message shows which check answered.
TEST_F(Film, BadFilmCommandLinesAreRefusedAndWriteNothing) {
    const struct {
        // Each {} stands for the test directory, which is not known until the test runs.
        std::string args;
        // DIR stands for the test directory here. It occurs at most once in a message, so a single
        // replacement is enough below.
        std::string message;  // after "fractal-render: "
    } cases[] = {
        {"--zoom-to 0 1 0 1 --frames 1", "--frames: '1' frames make no film: give 2 or more"},
        {"--zoom-to 0 1 0 1 --frames -3", "--frames: '-3' frames make no film: give 2 or more"},
        {"--zoom-to 0 1 0 1 --frames many", "--frames: 'many' is not a valid integer value"},
        {"--zoom-to 0 1 0 1", "--zoom-to: give the number of frames with --frames N as well"},
        {"--frames 10",
         "--frames: give the film's last view with --zoom-to XMIN XMAX YMIN YMAX as well"},
        {"--zoom-to 1 0 0 1 --frames 3",
         "--zoom-to: XMIN must be less than XMAX, and YMIN less than YMAX"},
        {"--zoom-to 0 1 0.5 0.5 --frames 3",
         "--zoom-to: XMIN must be less than XMAX, and YMIN less than YMAX"},
        {"--zoom-to 0 1 0 1e5000 --frames 3",
         "--zoom-to: '1e5000' is not a valid floating point value"},
        {"--zoom-to -1e4932 1e4932 0 1 --frames 3",
         "--zoom-to: the view is wider than the range of the numbers"},
        {"--view 1 -1 0 1 --zoom-to 0 1 0 1 --frames 3",
         "--zoom-to: a film starts from a view whose XMIN is less than its XMAX, and its YMIN "
         "less than its YMAX, and this one is 1 -1 0 1"},
        {"--zoom-to 0 1 0 1 --frames 3 --out {}/zoom.png",
         "--out: 'DIR/zoom.png' has no number field for the frame numbers, such as %05d"},
        {"--zoom-to 0 1 0 1 --frames 3 --out {}/z-%d-%d.png",
         "--out: 'DIR/z-%d-%d.png' has more than one number field: give one, such as %05d"},
        {"--zoom-to 0 1 0 1 --frames 3 --out {}/z-%d.avi",
         "--out: cannot write 'DIR/z-%d.avi': a film is written as numbered pictures (.png, "
         ".ppm or .jpg) or as a video (.mp4, .webm or .mkv)"},
        {"--zoom-to 0 1 0 1 --frames 3 --width 31 --height 20 --out {}/film.mp4",
         "--out: cannot write 'DIR/film.mp4': an .mp4 video needs an even width and height for "
         "its 4:2:0 colour, and this one is 31 x 20 (an .mkv video takes any size)"},
        {"--zoom-to 0 1 0 1 --frames 3 --width 30 --height 21 --out {}/film.webm",
         "--out: cannot write 'DIR/film.webm': a .webm video needs an even width and height for "
         "its 4:2:0 colour, and this one is 30 x 21 (an .mkv video takes any size)"},
        {"--zoom-to 0 1 0 1 --frames 3 --size 0 --out {}/film.mkv",
         "--out: cannot write 'DIR/film.mkv': a video needs at least one pixel"},
        {"--zoom-to 0 1 0 1 --frames 3 --frame 1 0 1 0 1 --out {}/film.mkv",
         "--frame: a frame is written into a numbered picture, such as zoom-%05d.png, not into "
         "a video"},
        {"--zoom-to 0 1 0 1 --frames 3 --rows 0 10",
         "--rows: a film's frames are whole pictures, not bands"},
        {"--zoom-to 0 1 0 1 --frames 3 --split 4",
         "--split: a film's frames are whole pictures, not bands"},
        {"--zoom-to 0 1 0 1 --frames 3 --fps 0",
         "--fps: '0' is not a frame rate: give 1 to 1000 frames a second"},
        // Matroska and WebM would give faster frames one time.
        {"--zoom-to 0 1 0 1 --frames 3 --fps 1001",
         "--fps: '1001' is not a frame rate: give 1 to 1000 frames a second"},
        {"--zoom-to 0 1 0 1 --frames 3 --fps x", "--fps: 'x' is not a valid integer value"},
        {"--print-views", "--print-views: give the film with --zoom-to and --frames as well"},
        {"--frame 0 0 1 0 1", "--frame: give the film with --zoom-to and --frames as well"},
        {"--zoom-to 0 1 0 1 --frames 3 --frame 3 0 1 0 1 --out {}/z-%d.png",
         "--frame: 3 is not a frame of a film of 3 frames: give 0 to 2"},
        {"--zoom-to 0 1 0 1 --frames 3 --frame -1 0 1 0 1 --out {}/z-%d.png",
         "--frame: -1 is not a frame of a film of 3 frames: give 0 to 2"},
        {"--zoom-to 0 1 0 1 --frames 3 --frame 1 0 1 0 1 --print-views",
         "--frame: a film's views are printed or one of its frames rendered, not both"},
        {"--join a.png --zoom-to 0 1 0 1 --frames 3 --out {}/j.png",
         "--join: --zoom-to cannot be given: the bands carry their request"},
        {"--frames-from {}/z-%d.png --kind julia --out {}/f.mp4",
         "--frames-from: --kind cannot be given: the frames carry their film"},
        {"--frames-from {}/z-%d.png --zoom-to 0 1 0 1 --out {}/f.mp4",
         "--frames-from: --zoom-to cannot be given: the frames carry their film"},
        {"--frames-from {}/z-%d.png",
         "--frames-from: give --out FILM.mp4, .webm or .mkv for the video"},
        {"--frames-from {}/z-%d.png --out {}/f.png",
         "--frames-from: give --out FILM.mp4, .webm or .mkv for the video"},
        {"--frames-from {}/z.png --out {}/f.mkv",
         "--frames-from: 'DIR/z.png' has no number field for the frame numbers, such as %05d"},
        {"--view 0 1 0 1 --out {}/f.mkv",
         "--out: cannot write 'DIR/f.mkv': a video is made of a film (--zoom-to and --frames); a "
         "picture's file name ends in .ppm, .png or .jpg"},
    };
    for (const auto& c : cases) {
        std::string args = c.args;
        // The search starts from the beginning again after each replacement and ends when no {} is
        // left. "--frames-from {}/z.png --out {}/f.mkv" takes two rounds.
        for (size_t at = args.find("{}"); at != std::string::npos; at = args.find("{}")) {
            args.replace(at, 2, dir_.string());
        }
        std::string message = "fractal-render: " + c.message + "\n";
        if (const size_t at = message.find("DIR"); at != std::string::npos) {
            message.replace(at, 3, dir_.string());
        }
        const CommandResult run = RunRender(args);
        EXPECT_EQ(run.status, 2) << c.args;
        // Only the start of the output is compared, so text after the message is allowed. If the
        // output is shorter than the message, substr returns what there is and the comparison
        // fails with both texts shown.
        EXPECT_EQ(run.out.substr(0, message.size()), message) << c.args;
    }
    // One look after the loop covers all the cases, because nothing is removed between them.
    EXPECT_EQ(NamesIn(dir_), std::set<std::string>{}) << "nothing written";
}

// Checks the two ends against fixed texts and the frames between them by properties: the number,
// the form of the bounds and an upper limit on the width.
TEST_F(Film, PrintViewsGivesEachFramesExactView) {
    const CommandResult run = RunRender(kFilm + " --print-views");
    ASSERT_EQ(run.status, 0) << run.out;
    const std::vector<std::string> lines = Lines(run.out);
    // This must stop the test on a mismatch, because the lines are indexed below.
    ASSERT_EQ(lines.size(), 6U) << run.out;
    // The ends are the views given, in their shortest exact texts.
    EXPECT_EQ(lines[0], "0 -2.3 0.7 -1.5 1.5");
    // The command line gave 0.1130 and the plan prints 0.113, so the bounds are written anew and
    // not echoed.
    EXPECT_EQ(lines[5], "5 -0.7454 -0.7452 0.113 0.1132");
    for (size_t k = 1; k < 5; ++k) {
        std::istringstream in(lines[k]);
        std::string number;
        std::string bounds[4];
        in >> number >> bounds[0] >> bounds[1] >> bounds[2] >> bounds[3];
        EXPECT_EQ(number, std::to_string(k));
        for (const std::string& text : bounds) {
            // Reading a printed bound and writing it again must give the same text. A bound with
            // rounded or surplus digits would come back different.
            EXPECT_EQ(ExactBoundText(ParseBound(text, ".")), text) << "the shortest exact text";
        }
        // The first view is 0.7 + 2.3 = 3 wide, so frame 1 must be narrower than 1.5 and frame 4
        // narrower than 0.6. Widths shrinking by equal amounts would make frame 1 about 2.4 wide
        // and fail.
        EXPECT_LT(ParseBound(bounds[1], ".") - ParseBound(bounds[0], "."), 3.0L / (k + 1));
    }
    EXPECT_EQ(NamesIn(dir_), std::set<std::string>{});
}

// Every frame is the picture a plain render of its view makes, and records
// the film; --from gives it back byte for byte.
TEST_F(Film, EveryFrameIsAPlainRenderOfTheViewItRecords) {
    // The status of this run is not looked at. A run that printed no plan is caught by the check
    // for six lines, which has to come before the loop indexes them.
    const std::vector<std::string> views = Lines(RunRender(kFilm + " --print-views").out);
    const CommandResult run = RunRender(kFilm + " --out " + Pattern("zoom-%03d.png"));
    ASSERT_EQ(run.status, 0) << run.out;
    // The first 26 characters end with the blank after "frames". What follows holds the time
    // taken, which differs from run to run.
    EXPECT_EQ(run.out.substr(0, 26), "40x30 mandelbrot 6 frames ") << run.out;
    ASSERT_EQ(views.size(), 6U);
    for (int32_t k = 0; k < 6; ++k) {
        const std::string frame = Frame("zoom-%03d.png", k);
        const RecordedRequest recorded = RequestFromTexts(OpenPicture(frame)->texts());
        // The two checks below look inside the optional, so a frame that records no film must end
        // the test here.
        ASSERT_TRUE(recorded.frame) << k;
        EXPECT_EQ(recorded.frame->frame, k);
        EXPECT_EQ(recorded.frame->film.frames, 6);
        const std::string view = ViewText(recorded.bounds);
        // Both sides use exact texts, so equality means that the file records the very bounds of
        // the plan and not merely close ones.
        EXPECT_EQ(std::to_string(k) + " " + view, views[static_cast<size_t>(k)]);
        const fs::path plain = dir_ / "plain.png";
        ASSERT_EQ(RunRender("--width 40 --height 30 --iterations 200 --view " + view + " --out " +
                            Quoted(plain))
                      .status,
                  0);
        // A plain render records no film, so its bytes may differ from the frame's while its
        // pixels may not. The --from run then writes over the same plain.png, and that file must
        // match in every byte.
        EXPECT_EQ(PixelsOf(plain).samples, PixelsOf(frame).samples) << k;
        ASSERT_EQ(RunRender("--from " + Quoted(frame) + " --out " + Quoted(plain)).status, 0);
        EXPECT_EQ(ReadText(plain), ReadText(frame)) << "--from a frame is that frame, " << k;
    }
}

// A film run again keeps the frames an earlier run finished, renders the
// missing, damaged and foreign ones, and ends as one uninterrupted run.
TEST_F(Film, ResumingKeepsFinishedFramesAndRendersTheRest) {
    // The uninterrupted film, kept as the reference for the bytes the resumed one must end with.
    // It also supplies the misplaced frame.
    const std::string whole = kFilm + " --out " + Pattern("whole-%d.ppm");
    ASSERT_EQ(RunRender(whole).status, 0);
    const std::string resumed = kFilm + " --out " + Pattern("part-%d.ppm");
    ASSERT_EQ(RunRender(resumed).status, 0);
    fs::remove(Frame("part-%d.ppm", 1));
    // Cut short: the pixels end early.
    const std::string cut = ReadText(Frame("part-%d.ppm", 2));
    // Losing five bytes at the end leaves the beginning of the file as it was, so a check of the
    // beginning alone would take this frame for finished.
    test_support::WriteText(Frame("part-%d.ppm", 2), cut.substr(0, cut.size() - 5));
    // The same frame of another film (another cap), and frame 5 of this
    // film under the name of frame 4.
    ASSERT_EQ(RunRender("--width 40 --height 30 --iterations 201 --zoom-to -0.7454 -0.7452 0.1130 "
                        "0.1132 --frames 6 --out " +
                        Pattern("other-%d.ppm"))
                  .status,
              0);
    // This frame has the right number, size and format, and its film differs only in --iterations,
    // 201 instead of 200. Keeping it would mix two films.
    fs::copy_file(Frame("other-%d.ppm", 3), Frame("part-%d.ppm", 3),
                  fs::copy_options::overwrite_existing);
    fs::copy_file(Frame("whole-%d.ppm", 5), Frame("part-%d.ppm", 4),
                  fs::copy_options::overwrite_existing);
    // Of the six frames, 1 is missing, 2 is cut, 3 belongs to another film and 4 holds the wrong
    // frame. That leaves these two, and the "2 kept" expected below.
    const std::vector<int32_t> kept = {0, 5};
    std::vector<Stamp> before;
    before.reserve(kept.size());
    for (const int32_t k : kept) {
        // The stamps are taken after all the spoiling and just before the second run, so a
        // difference can come only from that run.
        before.push_back(StampOf(Frame("part-%d.ppm", k)));
    }
    const CommandResult run = RunRender(resumed);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find(" 6 frames "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" ms, 2 kept\n"), std::string::npos) << run.out;
    for (size_t i = 0; i < kept.size(); ++i) {
        // Equal bytes would not be enough here: a frame rendered again has the same contents, and
        // only its inode or time gives it away.
        EXPECT_EQ(StampOf(Frame("part-%d.ppm", kept[i])), before[i]) << "untouched " << kept[i];
    }
    for (int32_t k = 0; k < 6; ++k) {
        EXPECT_EQ(ReadText(Frame("part-%d.ppm", k)), ReadText(Frame("whole-%d.ppm", k))) << k;
    }
    // Three films of six frames each: whole, part and other.
    EXPECT_EQ(NamesIn(dir_).size(), 18U) << "no temporary left";
}

// A frame that cannot be written ends the film with the file's failure,
// whichever thread writes it: the frames before it are whole, no frame
// after it is half written, and no temporary is left.
TEST_F(Film, AFrameThatCannotBeWrittenEndsTheFilm) {
    ASSERT_EQ(RunRender(kFilm + " --out " + Pattern("whole-%d.png")).status, 0);
    for (const char* threads : {"", " --threads 1"}) {
        // An empty option gives the directory "all". Each round needs its own directory, or the
        // second would find the frames of the first and could keep them instead of writing them.
        const fs::path dir = dir_ / (*threads == 0 ? "all" : "one");
        // A directory already holding the name of frame 2 makes creating that file fail, while its
        // neighbours can still be written. The call makes the parent directory too.
        fs::create_directories(dir / "z-2.png");
        const CommandResult run = RunRender(kFilm + threads + " --out " + Quoted(dir / "z-%d.png"));
        EXPECT_EQ(run.status, 1) << threads << run.out;
        EXPECT_NE(run.out.find("Cannot create file " + (dir / "z-2.png").string()),
                  std::string::npos)
            << threads << run.out;
        for (int32_t k = 0; k < 6; ++k) {
            const fs::path frame = dir / ("z-" + std::to_string(k) + ".png");
            // Frames 0 and 1 must be there. Those after 2 may or may not have been finished by
            // other threads, so they are compared only if they exist. Frame 2 itself is the
            // blocking directory and is skipped.
            if (k < 2 || (k > 2 && fs::exists(frame))) {
                EXPECT_EQ(ReadText(frame.string()), ReadText(Frame("whole-%d.png", k)))
                    << threads << " frame " << k;
            }
        }
        // Allowed names are those of the frames and of the blocking directory, all starting with
        // "z-".
        for (const std::string& name : NamesIn(dir)) {
            EXPECT_EQ(name.substr(0, 2), "z-") << threads << ": " << name << " left";
        }
    }
}

// The video encoders are a module of their own beside the program: a copy
// of the program without it still renders pictures and picture films, and
// refuses a video with the reason, writing nothing.
TEST_F(Film, WithoutItsVideoEncodersOnlyVideosAreRefused) {
    const fs::path alone = dir_ / "alone";
    fs::create_directories(alone);
    // Only the program file is copied, so no encoder module lies beside it. copy_file carries over
    // the permissions as well, and the copy can be run.
    fs::copy_file(FRACTAL_RENDER_PATH, alone / "fractal-render");
    const std::string program = Quoted(alone / "fractal-render");
    // RunRender would start the built program, so the copy is run directly and the redirection is
    // written out here.
    CommandResult run =
        test_support::RunCommand(program + " " + kFilm + " --out " + Pattern("f-%d.png") + " 2>&1");
    EXPECT_EQ(run.status, 0) << run.out;
    const fs::path video = dir_ / "film.mp4";
    run = test_support::RunCommand(program + " " + kFilm + " --out " + Quoted(video) + " 2>&1");
    EXPECT_EQ(run.status, 1) << run.out;
    // Then where the package puts it, seen from the program's folder.
    EXPECT_EQ(run.out.substr(0, run.out.find(" nor in ")),
              "fractal-render: Cannot write file " + video.string() +
                  ": the video encoders cannot be loaded: fractal-video.so is neither beside " +
                  alone.string() + "/")
        << run.out;
    EXPECT_FALSE(fs::exists(video));
}

// --frame renders one line of --print-views as the whole film renders it.
TEST_F(Film, AFrameAloneIsTheFramesOfTheWholeFilm) {
    ASSERT_EQ(RunRender(kFilm + " --out " + Pattern("whole-%02d.png")).status, 0);
    const std::vector<std::string> views = Lines(RunRender(kFilm + " --print-views").out);
    ASSERT_EQ(views.size(), 6U);
    for (const int32_t k : {0, 3, 5}) {
        // A plan line is the frame number and four bounds, just the five values --frame takes, so
        // it is passed on unchanged. The film's own options are still needed, since the frame
        // records them.
        const std::string args = kFilm + " --frame " + views[static_cast<size_t>(k)] + " --out " +
                                 Pattern("one-%02d.png");
        CommandResult run = RunRender(args);
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(run.out.substr(0, 25), "40x30 mandelbrot frame " + std::to_string(k) + " ")
            << run.out;
        EXPECT_EQ(ReadText(Frame("one-%02d.png", k)), ReadText(Frame("whole-%02d.png", k))) << k;
        // The same command again finds its frame finished and reports it as kept, without a time,
        // so the whole output can be compared.
        run = RunRender(args);
        EXPECT_EQ(run.out, "40x30 mandelbrot frame " + std::to_string(k) + " kept\n");
    }
    // Six frames of the whole film and the three rendered alone.
    EXPECT_EQ(NamesIn(dir_).size(), 9U) << "one file each, nothing else";
}

// A lossless video decodes to exactly the frames of the picture sequence;
// an H.264 one holds every frame at the rate, the same file on one thread
// and on many.
TEST_F(Film, VideosHoldEveryFrameTheSameOnAnyNumberOfThreads) {
    ASSERT_EQ(RunRender(kFilm + " --out " + Pattern("f-%d.png")).status, 0);
    CommandResult run = RunRender(kFilm + " --out " + Pattern("film.mkv"));
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.substr(0, 26), "40x30 mandelbrot 6 frames ") << run.out;
    const test_support::DecodedVideo mkv = test_support::DecodeVideo((dir_ / "film.mkv").string());
    ASSERT_EQ(mkv.error, "");
    ASSERT_EQ(mkv.frames.size(), 6U);
    for (int32_t k = 0; k < 6; ++k) {
        // The match must be exact in every sample, which the .mkv allows because it is lossless.
        // The .mp4 below is checked only for its format, rate and number of frames.
        EXPECT_EQ(mkv.frames[static_cast<size_t>(k)].samples,
                  PixelsOf(Frame("f-%d.png", k)).samples)
            << k;
    }
    // One thread and seven leave processors free on most machines, so the
    // frames are encoded on a thread of their own; all threads encode them
    // alongside the next frame's sweep.
    for (const char* threads : {"1", "7", "all"}) {
        const fs::path out = dir_ / (std::string("film-") + threads + ".mp4");
        std::string args = kFilm + " --fps 24 --out " + Quoted(out);
        // The conversion to std::string compares the characters; comparing the bare pointers would
        // not. For "all" the option is left out, and the program chooses the threads itself.
        if (std::string(threads) != "all") {
            args += std::string(" --threads ") + threads;
        }
        run = RunRender(args);
        ASSERT_EQ(run.status, 0) << run.out;
    }
    for (const char* threads : {"7", "all"}) {
        // The film made on one thread is the reference for the other two. As all three are the
        // same bytes, decoding one of them below is enough.
        EXPECT_EQ(test_support::ReadBytes(dir_ / "film-1.mp4"),
                  test_support::ReadBytes(dir_ / (std::string("film-") + threads + ".mp4")))
            << threads;
    }
    const test_support::DecodedVideo mp4 =
        test_support::DecodeVideo((dir_ / "film-1.mp4").string());
    ASSERT_EQ(mp4.error, "");
    EXPECT_EQ(mp4.codec, "h264");
    EXPECT_EQ(mp4.pixelFormat, "yuv420p");
    EXPECT_EQ(mp4.width, 40);
    EXPECT_EQ(mp4.height, 30);
    // The rate is a fraction, and multiplying instead of dividing accepts any form of 24, such as
    // 24/1 or 48/2, with no rounding.
    EXPECT_EQ(mp4.rateNumerator, 24 * mp4.rateDenominator);
    EXPECT_EQ(mp4.frames.size(), 6U);
    // Six pictures, one .mkv and three .mp4 files.
    EXPECT_EQ(NamesIn(dir_).size(), 10U) << "no temporary left";
}

// A sequence rendered anywhere becomes the very video that one run
// rendering the film straight into it makes; an incomplete, foreign or
// damaged sequence is refused, naming the frame, and no video is written.
TEST_F(Film, FramesFromASequenceMakeTheSameVideo) {
    ASSERT_EQ(RunRender(kFilm + " --out " + Pattern("z-%02d.png")).status, 0);
    for (const char* video : {"film.mp4", "film.mkv"}) {
        ASSERT_EQ(
            RunRender(kFilm + " --fps 12 --out " + Pattern(std::string("direct-") + video)).status,
            0);
        // No film options are given, because the frames carry them. The rate is given to both
        // runs, as the files could not be equal if their rates differed.
        const CommandResult run = RunRender("--frames-from " + Pattern("z-%02d.png") +
                                            " --fps 12 --out " + Pattern(video));
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(run.out.substr(0, 26), "40x30 mandelbrot 6 frames ") << run.out;
        EXPECT_EQ(test_support::ReadBytes(dir_ / video),
                  test_support::ReadBytes(dir_ / (std::string("direct-") + video)))
            << video;
    }
    ASSERT_EQ(RunRender("--width 40 --height 30 --iterations 201 --zoom-to -0.7454 -0.7452 0.1130 "
                        "0.1132 --frames 6 --out " +
                        Pattern("other-%02d.png"))
                  .status,
              0);
    ASSERT_EQ(RunRender("--width 40 --height 30 --out " + Pattern("still.png")).status, 0);
    const std::string z2 = Frame("z-%02d.png", 2);
    // Frame 2 is kept in memory so that it can be put back after each case, even after the one
    // that deletes it.
    const std::string png = ReadText(z2);
    const struct {
        std::string why;
        // Run only when the loop reaches its case, and changes nothing but frame 2. It refers to
        // `z2` and `png` by reference, so both must outlive the table.
        std::function<void()> spoil;
        std::string message;  // after "fractal-render: --frames-from: "
    } cases[] = {
        {"a frame missing", [&] { fs::remove(z2); },
         z2 + ": cannot be opened: No such file or directory"},
        {"a frame of another film",
         [&] {
             fs::copy_file(Frame("other-%02d.png", 2), z2, fs::copy_options::overwrite_existing);
         },
         z2 + " is a frame of another film than " + Frame("z-%02d.png", 0)},
        {"another frame of the film in its place",
         [&] { fs::copy_file(Frame("z-%02d.png", 3), z2, fs::copy_options::overwrite_existing); },
         z2 + " is frame 3 of its film, not frame 2"},
        {"a picture that is no frame",
         [&] { fs::copy_file(dir_ / "still.png", z2, fs::copy_options::overwrite_existing); },
         z2 + " is not a frame of a film"},
        {"a frame cut short", [&] { test_support::WriteText(z2, png.substr(0, png.size() - 30)); },
         z2 + ": is damaged"},
    };
    for (const auto& c : cases) {
        // Spoil, run and restore must stay in this order: each case expects the sequence whole
        // except for its own damage, and a leftover from the case before could change the message.
        c.spoil();
        const CommandResult run =
            RunRender("--frames-from " + Pattern("z-%02d.png") + " --out " + Pattern("bad.mp4"));
        // A bad sequence ends with status 2, like a bad command line, and not with the 1 of a file
        // that cannot be written.
        EXPECT_EQ(run.status, 2) << c.why;
        const std::string message = "fractal-render: --frames-from: " + c.message;
        EXPECT_EQ(run.out.substr(0, message.size()), message) << c.why;
        EXPECT_FALSE(fs::exists(dir_ / "bad.mp4")) << c.why;
        test_support::WriteText(z2, png);
    }
    // An odd size is refused for 4:2:0 before anything is encoded.
    ASSERT_EQ(RunRender("--width 41 --height 30 --zoom-to 0 1 0 1 --frames 2 --out " +
                        Pattern("odd-%d.png"))
                  .status,
              0);
    // The command line gives no size, so the refused 41 x 30 comes from the frames themselves.
    const CommandResult odd =
        RunRender("--frames-from " + Pattern("odd-%d.png") + " --out " + Pattern("odd.webm"));
    EXPECT_EQ(odd.status, 2);
    // The whole output is compared here, so nothing may be printed before or after the refusal.
    EXPECT_EQ(odd.out, "fractal-render: --out: cannot write '" + (dir_ / "odd.webm").string() +
                           "': a .webm video needs an even width and height for its 4:2:0 "
                           "colour, and this one is 41 x 30 (an .mkv video takes any size)\n");
    EXPECT_FALSE(fs::exists(dir_ / "odd.webm"));
}

}  // namespace
}  // namespace fractal
