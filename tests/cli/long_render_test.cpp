// SPDX-License-Identifier: GPL-3.0-or-later
// fractal-render over a long render: its progress line on a terminal, and
// Ctrl-C or SIGTERM ending it without touching any file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli/frame_pattern.h"
#include "cli/progress_line.h"
#include "engine/failure.h"
#include "imagefile/picture_reader.h"
#include "imagefile/request_texts.h"
#include "tests/support/files.h"

namespace fractal {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Points next to the set's boundary at the largest cap: minutes of work.
const std::vector<std::string> kEndless = {"--size", "40", "--iterations", "2147483647"};

// One pixel at c = 1/4 + 1e-16, just outside the set's cusp, escapes after
// about 3 * 10^8 passes, a few seconds; the rest at once.
const std::vector<std::string> kFewSeconds = {
    "--view", "0.2500000000000001", "3.25",      "0", "0.0003", "--size",
    "20",     "--iterations",       "2147483647"};

// A running fractal-render: standard output on a pipe, standard error on a
// pipe or on the terminal side of a pseudo-terminal.
struct Child {
    pid_t pid = -1;
    int out = -1;  // its standard output
    int err = -1;  // its standard error (the terminal's other side with a terminal)
};

// The status of a child that could not hide /proc.
constexpr int kCannotHideProc = 77;

// In a mount namespace of this process alone, an empty /proc: unnamed
// temporaries cannot be linked in without /proc/self/fd, so the program
// falls back on named ones, as on a file system without them. No core file
// either, for SIGQUIT. Returns false when it cannot be done (not root).
bool HideProcFromThisProcess() {
    const rlimit noCore{0, 0};
    return unshare(CLONE_NEWNS) == 0 &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("none", "/proc", "tmpfs", 0, "size=4k") == 0 &&
           setrlimit(RLIMIT_CORE, &noCore) == 0;
}

Child Start(const std::vector<std::string>& args, bool terminal, bool namedTemporaries = false) {
    int out[2];
    int err[2];
    EXPECT_EQ(pipe(out), 0);
    if (terminal) {
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 24;
        EXPECT_EQ(openpty(&err[0], &err[1], nullptr, nullptr, &size), 0);
    } else {
        EXPECT_EQ(pipe(err), 0);
    }
    std::vector<char*> argv{const_cast<char*>(FRACTAL_RENDER_PATH)};
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        for (const int fd : {out[0], out[1], err[0], err[1]}) {
            close(fd);
        }
        if (namedTemporaries && !HideProcFromThisProcess()) {
            _exit(kCannotHideProc);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    return {pid, out[0], err[0]};
}

// Reads `fd` until `until` holds for what was read, the other side closes,
// or `limit` passes; returns everything read.
std::string ReadUntil(int fd, const std::function<bool(const std::string&)>& until,
                      std::chrono::seconds limit) {
    std::string text;
    const auto end = Clock::now() + limit;
    while (!until(text) && Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            break;  // closed (a terminal whose other side is gone reads EIO)
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

// Everything until the other side closes; a loaded machine may take long.
std::string ReadToEnd(int fd) {
    return ReadUntil(
        fd, [](const std::string&) { return false; }, std::chrono::seconds(180));
}

// Waits for the child; its wait status.
int Reap(Child& child) {
    int status = 0;
    waitpid(child.pid, &status, 0);
    close(child.out);
    close(child.err);
    return status;
}

bool ShowsProgress(const std::string& err) {
    return err.find("% ") != std::string::npos && err.find(" left") != std::string::npos;
}

// The end of a wiped line: back to its start, blanks over it, back again.
bool EndsWiped(const std::string& err) {
    const size_t back = err.find_last_of('\r', err.size() - 2);
    return err.size() >= 2 && err.back() == '\r' && back != std::string::npos &&
           err.find_first_not_of(' ', back + 1) == err.size() - 1;
}

TEST(ProgressText, BarShareTimeAndEstimate) {
    using std::chrono::milliseconds;
    const struct {
        int64_t done;
        int64_t total;
        milliseconds elapsed;
        int width;
        const char* text;
        const char* why;
    } cases[] = {
        {0, 300, milliseconds(1200), 80, "[                    ]   0%  0:01, about --:-- left",
         "nothing done: no estimate yet"},
        {150, 300, milliseconds(12900), 80, "[##########          ]  50%  0:12, about 0:12 left",
         "half done in 12.9 s"},
        {299, 300, milliseconds(3725000), 80,
         "[################### ]  99%  1:02:05, about 0:12 left", "hours, and never 100% early"},
        {1, 3, milliseconds(1000), 40, "[###      ]  33%  0:01, about 0:02 left",
         "a shorter bar in a narrow terminal"},
        {1, 3, milliseconds(1000), 20, " 33%  0:01, about 0", "no bar, and cut, in a tiny one"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProgressText(c.done, c.total, c.elapsed, c.width), c.text) << c.why;
    }
}

TEST(ProgressText, FilmsCountFrames) {
    using std::chrono::milliseconds;
    const struct {
        int32_t finished;
        double share;
        std::optional<milliseconds> left;
        int width;
        const char* text;
        const char* why;
    } cases[] = {
        {42, 0.14, milliseconds(422000), 80, "frame 42/300  14%  1:10, about 7:02 left",
         "the film's share and the time left"},
        {0, 0.0, std::nullopt, 80, "frame 0/300  0%  1:10, about --:-- left",
         "no frame rendered yet: no estimate"},
        {300, 1.2, milliseconds(0), 80, "frame 300/300  100%  1:10, about 0:00 left",
         "the share never beyond the whole"},
        {42, 0.14, milliseconds(422000), 20, "frame 42/300  14%  ", "cut in a narrow terminal"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FilmProgressText(c.finished, 300, c.share, c.left, milliseconds(70000), c.width),
                  c.text)
            << c.why;
    }
}

class LongRender : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = test_support::FreshTestDirectory("fractal-render-long"); }
    void TearDown() override { fs::remove_all(dir_); }

    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    std::string Contents(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::vector<std::string> WithOut(std::vector<std::string> args, const std::string& name) {
        std::ofstream(dir_ / name, std::ios::binary) << "what was there before";
        args.emplace_back("--out");
        args.push_back((dir_ / name).string());
        return args;
    }

    fs::path dir_;
};

TEST_F(LongRender, CtrlCOnATerminalWipesTheProgressAndLeavesTheFile) {
    Child child = Start(WithOut(kEndless, "picture.ppm"), true);
    const std::string drawn = ReadUntil(child.err, ShowsProgress, std::chrono::seconds(20));
    ASSERT_TRUE(ShowsProgress(drawn)) << drawn;
    kill(child.pid, SIGINT);
    const auto asked = Clock::now();
    const std::string err = drawn + ReadToEnd(child.err);
    const std::string out = ReadToEnd(child.out);
    const int status = Reap(child);
    EXPECT_LT(Clock::now() - asked, std::chrono::seconds(5));
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_TRUE(EndsWiped(err)) << err;
    EXPECT_EQ(out, "");
    EXPECT_EQ(Names(), std::set<std::string>{"picture.ppm"}) << "no temporary file";
    EXPECT_EQ(Contents("picture.ppm"), "what was there before");
}

TEST_F(LongRender, SignalsStopTheRenderInEveryFormat) {
    const struct {
        int signal;
        const char* name;
        bool quiet;
    } cases[] = {
        {SIGTERM, "picture.png", false},
        {SIGINT, "picture.jpg", false},
        {SIGINT, "picture.ppm", true},
    };
    for (const auto& c : cases) {
        // --quiet is given on a terminal, the others have no terminal: in
        // neither case is anything drawn.
        std::vector<std::string> args = WithOut(kEndless, c.name);
        if (c.quiet) {
            args.emplace_back("--quiet");
        }
        Child child = Start(args, c.quiet);
        // Past the second after which progress would show.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        kill(child.pid, c.signal);
        const std::string err = ReadToEnd(child.err);
        const int status = Reap(child);
        ASSERT_TRUE(WIFSIGNALED(status)) << c.name << ": status " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal) << c.name;
        EXPECT_EQ(err, "") << c.name;
        EXPECT_EQ(Names(), std::set<std::string>{c.name}) << c.name;
        EXPECT_EQ(Contents(c.name), "what was there before") << c.name;
        fs::remove(dir_ / c.name);
    }
}

// A film from a view where every point escapes at once to the default
// view at the largest cap: its first frames take no time, its last ones
// hold points of the set, which never end.
const std::vector<std::string> kFilmThatStalls = {
    "--view", "10",       "11", "10",     "11", "--zoom-to",    "-2.3",       "0.7",       "-1.5",
    "1.5",    "--frames", "20", "--size", "20", "--iterations", "2147483647", "--threads", "2"};

// The film's progress line counts its frames.
bool CountsFrames(const std::string& err) {
    return err.find("frame ") != std::string::npos && err.find("/20 ") != std::string::npos;
}

// Where the new file waits under a hidden name beside the target, every
// signal that ends the program must remove it on the way out and end the
// program by that signal.
TEST_F(LongRender, SignalsLeaveNoNamedTemporaryBehind) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs the /proc that this test hides from the program";
#endif
    if (geteuid() != 0) {
        GTEST_SKIP() << "hiding /proc from the program needs root";
    }
    const struct {
        const std::vector<std::string>* args;
        const char* name;
    } targets[] = {{&kEndless, "picture.png"}, {&kFilmThatStalls, "film.mp4"}};
    for (const auto& [args, name] : targets) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
            Child child = Start(WithOut(*args, name), false, true);
            // The temporary is made before the render starts.
            const auto end = Clock::now() + std::chrono::seconds(20);
            while (Names().size() < 2 && Clock::now() < end) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (Names().size() < 2) {
                kill(child.pid, SIGKILL);
                const int status = Reap(child);
                if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotHideProc) {
                    GTEST_SKIP() << "no mount namespace here";
                }
                FAIL() << "no named temporary appeared; status " << status;
            }
            kill(child.pid, signal);
            const std::string err = ReadToEnd(child.err);
            const int status = Reap(child);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
                << name << ", " << strsignal(signal) << ": status " << status;
            EXPECT_EQ(err, "") << name << ", " << strsignal(signal);
            EXPECT_EQ(Names(), std::set<std::string>{name}) << name << ", " << strsignal(signal);
            EXPECT_EQ(Contents(name), "what was there before") << name << ", " << strsignal(signal);
            fs::remove(dir_ / name);
        }
    }
}

// Without --out, a terminal gets one line after the wiped progress.
const std::string kNothingWritten =
    "fractal-render: nothing was written: give --out FILE (.ppm, .png or .jpg) to write the "
    "picture\r\n";

TEST_F(LongRender, ProgressIsDrawnThenWipedBeforeTheStatusLine) {
    Child child = Start(kFewSeconds, true);
    const std::string err = ReadToEnd(child.err);
    const std::string out = ReadToEnd(child.out);
    const int status = Reap(child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
    ASSERT_TRUE(err.ends_with(kNothingWritten)) << err;
    const std::string progress = err.substr(0, err.size() - kNothingWritten.size());
    EXPECT_TRUE(ShowsProgress(progress)) << err;
    EXPECT_TRUE(EndsWiped(progress)) << err;
    EXPECT_EQ(out.substr(0, 16), "20x20 mandelbrot") << out;
}

TEST_F(LongRender, OnlyATerminalHearsThatNothingWasWritten) {
    const std::string file = (dir_ / "a.ppm").string();
    const struct {
        std::vector<std::string> args;
        bool terminal;
        std::string err;
        const char* why;
    } cases[] = {
        {{"--size", "2"}, true, kNothingWritten, "someone at a terminal left out --out"},
        {{"--size", "2"}, false, "", "a script's standard error stays as it was"},
        {{"--size", "2", "--out", file}, true, "", "a file was written"},
        {{"--size", "2", "--quiet"}, true, "", "asked for quiet"},
        {{"--size", "4", "--split", "2"}, true, "", "a split renders nothing"},
    };
    for (const auto& c : cases) {
        Child child = Start(c.args, c.terminal);
        const std::string err = ReadToEnd(child.err);
        const std::string out = ReadToEnd(child.out);
        const int status = Reap(child);
        ASSERT_TRUE(WIFEXITED(status)) << c.why;
        EXPECT_EQ(WEXITSTATUS(status), 0) << c.why;
        EXPECT_EQ(err, c.err) << c.why;
        EXPECT_NE(out, "") << c.why;
    }
}

TEST_F(LongRender, CtrlCInAFilmLeavesItsFinishedFramesWhole) {
    std::vector<std::string> args = kFilmThatStalls;
    args.emplace_back("--out");
    args.push_back((dir_ / "f-%02d.png").string());
    Child child = Start(args, true);
    const std::string drawn = ReadUntil(child.err, CountsFrames, std::chrono::seconds(20));
    ASSERT_TRUE(CountsFrames(drawn)) << drawn;
    kill(child.pid, SIGINT);
    const auto asked = Clock::now();
    const std::string err = drawn + ReadToEnd(child.err);
    const int status = Reap(child);
    EXPECT_LT(Clock::now() - asked, std::chrono::seconds(5));
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_TRUE(EndsWiped(err)) << err;
    // Frames 0 to some k, each complete and recording its number; nothing else.
    const std::set<std::string> names = Names();
    EXPECT_GE(names.size(), 1U);
    EXPECT_LT(names.size(), 20U);
    const FramePattern pattern = ReadFramePattern("f-%02d.png");
    for (int32_t k = 0; k < static_cast<int32_t>(names.size()); ++k) {
        const std::string name = FramePath(pattern, k);
        ASSERT_EQ(names.count(name), 1U) << name;
        try {
            const auto reader = OpenPicture((dir_ / name).string());
            const RecordedRequest recorded = RequestFromTexts(reader->texts());
            ASSERT_TRUE(recorded.frame);
            EXPECT_EQ(recorded.frame->frame, k);
            reader->ReadRows(reader->height());
            reader->Finish();
        } catch (const Failure& failure) {
            ADD_FAILURE() << name << ": " << failure.what();
        }
    }
}

// A video is one file that grows frame by frame beside its target: a
// signal at any point abandons it whole, and the file that was there stays.
TEST_F(LongRender, SignalsInAVideoFilmLeaveTheTargetAsItWas) {
    const struct {
        int signal;
        const char* name;
        bool terminal;
        const char* why;
    } cases[] = {
        {SIGINT, "film.mkv", true, "Ctrl-C with the progress line drawn"},
        {SIGTERM, "film.mkv", false, "a script stops it"},
        {SIGINT, "film.mp4", false, "the other container, whose index comes last"},
        {SIGTERM, "film.mp4", true, "the other container, on a terminal"},
        {SIGHUP, "film.webm", false, "the third container, its terminal gone"},
    };
    for (const auto& c : cases) {
        Child child = Start(WithOut(kFilmThatStalls, c.name), c.terminal);
        // Past the quick first frames, into the ones that never end, with
        // frames already handed to the encoder: on a terminal once the
        // count shows, else after the second the count would wait.
        std::string err;
        if (c.terminal) {
            err = ReadUntil(child.err, CountsFrames, std::chrono::seconds(20));
            ASSERT_TRUE(CountsFrames(err)) << c.why << ": " << err;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        }
        kill(child.pid, c.signal);
        const auto asked = Clock::now();
        err += ReadToEnd(child.err);
        const std::string out = ReadToEnd(child.out);
        const int status = Reap(child);
        EXPECT_LT(Clock::now() - asked, std::chrono::seconds(5)) << c.why;
        ASSERT_TRUE(WIFSIGNALED(status)) << c.why << ": status " << status << ": " << err;
        EXPECT_EQ(WTERMSIG(status), c.signal) << c.why;
        EXPECT_TRUE(c.terminal ? EndsWiped(err) : err.empty()) << c.why << ": " << err;
        EXPECT_EQ(out, "") << c.why;
        EXPECT_EQ(Names(), std::set<std::string>{c.name}) << c.why << ": no temporary left";
        EXPECT_EQ(Contents(c.name), "what was there before") << c.why;
        fs::remove(dir_ / c.name);
    }
}

}  // namespace
}  // namespace fractal
