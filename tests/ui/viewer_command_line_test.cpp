// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer's command line: read on its own, then the built program run
// without any display.
#include "ui/viewer_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/shell.h"
#include "ui/platform/open_application.h"

namespace fractal::ui {
namespace {

using test_support::CommandResult;
using test_support::RunCommand;

// Tests the reading of the viewer's arguments as a plain function call, then the built program as
// a process started through the shell. For the first part OutcomeOf reduces a parsed command line
// to one of four outcomes, which a table of argument lists is checked against. For the second part
// RunViewer joins an environment prefix, the program's path and the arguments, and returns the
// exit status with both output streams. The process tests start from kNoDisplay, so a display on
// the machine that runs them does not change the result.
enum class Outcome { Window, Help, Version, Refused };

// The order of the checks matters: the exit code is looked at only when no window is to open, and
// the text only when the code is 0. Version is what remains, so its exact text is left to the test
// of the built program.
Outcome OutcomeOf(const ViewerCommandLine& c) {
    if (c.openWindow) {
        return Outcome::Window;
    }
    if (c.exitCode != 0) {
        return Outcome::Refused;
    }
    return c.out.starts_with("Usage:") ? Outcome::Help : Outcome::Version;
}

TEST(ViewerCommandLine, OwnOptionsToolkitOptionsAndTheRest) {
    struct Case {
        std::vector<std::string> args;
        Outcome outcome;
        const char* why;
    };
    // The lists leave out the program's name, so an empty one is a bare start. An option that
    // takes a value consumes the next argument whatever it looks like, and the first argument that
    // settles the outcome ends the reading: "-h" before "--bogus" is help, the other way round a
    // refusal.
    const Case cases[] = {
        {{}, Outcome::Window, "no arguments: the window"},
        {{"--help"}, Outcome::Help, ""},
        {{"--version"}, Outcome::Version, ""},
        {{"--version", "--help"}, Outcome::Version, "the first of the two answers"},
        {{"-platform", "offscreen"}, Outcome::Window, "Qt's option with its value"},
        {{"--platform", "xcb", "-reverse"}, Outcome::Window, "Qt takes two dashes too"},
        {{"-style=Fusion"}, Outcome::Window, "Qt's joined form"},
        {{"-display", ":1", "--help"}, Outcome::Help, "a value is skipped, not read as option"},
        {{"-platform"}, Outcome::Refused, "Qt's option without its value"},
        {{"--bogus"}, Outcome::Refused, "unknown option"},
        {{"-h"}, Outcome::Help, "the short form, as most programs take it"},
        {{"-h", "--bogus"}, Outcome::Help, "read from left to right"},
        {{"--help=yes"}, Outcome::Refused, "--help takes no value"},
        {{"--bogus", "--help"}, Outcome::Refused, "read from left to right"},
        {{"picture.jpg"}, Outcome::Refused, "a JPEG file records no view"},
        {{"view.png"}, Outcome::Window, "a picture whose view the window renders"},
        {{"-platform", "xcb", "view.ppm"}, Outcome::Window, "a PPM picture after Qt's option"},
        {{"a.png", "b.png"}, Outcome::Refused, "one picture at most"},
        {{"-style", "x.png"}, Outcome::Window, "a value of Qt's option, not a picture"},
        {{"-"}, Outcome::Refused, "not an option"},
        {{"--"}, Outcome::Refused, "nothing may follow it"},
    };
    for (const Case& c : cases) {
        const ViewerCommandLine read = ReadViewerCommandLine(c.args);
        EXPECT_EQ(OutcomeOf(read), c.outcome) << testing::PrintToString(c.args) << ": " << c.why;
        // A refusal has status 2, writes nothing to standard output and starts its message with
        // the program's name. Every other outcome leaves the error text empty.
        if (c.outcome == Outcome::Refused) {
            EXPECT_EQ(read.exitCode, 2);
            EXPECT_EQ(read.out, "");
            EXPECT_TRUE(read.err.starts_with("fractal: ")) << read.err;
        } else {
            EXPECT_EQ(read.err, "");
        }
    }
}

TEST(ViewerCommandLine, ThePictureToOpen) {
    EXPECT_EQ(ReadViewerCommandLine({}).picture, "");
    EXPECT_EQ(ReadViewerCommandLine({"-reverse", "dir/view.png"}).picture, "dir/view.png");
    // The name belongs to -style, so there is no picture to open although it ends in .png.
    EXPECT_EQ(ReadViewerCommandLine({"-style", "x.png"}).picture, "");
    // With two pictures the message names the second, the one that is too many.
    EXPECT_TRUE(ReadViewerCommandLine({"a.png", "b.ppm"})
                    .err.starts_with("fractal: unexpected argument 'b.ppm'\n"));
}

TEST(ViewerCommandLine, RefusalNamesTheArgument) {
    // Compared in full to fix the second line with its hint as well; the checks below look at the
    // first line only.
    EXPECT_EQ(ReadViewerCommandLine({"--bogus"}).err,
              "fractal: unrecognized option '--bogus'\n"
              "Try 'fractal --help' for more information.\n");
    EXPECT_TRUE(
        ReadViewerCommandLine({"x.jpg"}).err.starts_with("fractal: unexpected argument 'x.jpg'\n"));
    EXPECT_TRUE(ReadViewerCommandLine({"-style"})
                    .err.starts_with("fractal: option '-style' needs a value\n"));
}

// The built program, with every way to a display taken away.
const std::string kNoDisplay =
    "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE ";
const std::string kViewer = FRACTAL_PATH;

struct Streams {
    int status;
    std::string out;
    std::string err;
};

// Runs the viewer twice, once for each stream.
Streams RunViewer(const std::string& environment, const std::string& args) {
    // A prefix that is not empty must end in a space, as kNoDisplay does, or it would run into the
    // program's path.
    const std::string command = environment + kViewer + " " + args;
    const CommandResult out = RunCommand(command + " 2>/dev/null");
    // The order of the redirections matters. Standard error is first sent to where standard output
    // goes, and only then is standard output discarded; the other way round both would be lost.
    const CommandResult err = RunCommand(command + " 2>&1 >/dev/null");
    // The streams come from separate runs, so they belong together only if both runs ended alike.
    EXPECT_EQ(out.status, err.status) << args;
    return {out.status, out.out, err.out};
}

TEST(ViewerProgram, AnswersHelpAndVersionWithoutADisplay) {
    // Both options have to be answered before Qt looks for a display, since there is none to find.
    const Streams help = RunViewer(kNoDisplay, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: fractal")) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");

    const Streams version = RunViewer(kNoDisplay, "--version");
    EXPECT_EQ(version.status, 0);
    // The literals are joined at compile time, so FRACTAL_VERSION must be a string literal.
    EXPECT_EQ(version.out, "fractal " FRACTAL_VERSION "\n");
    EXPECT_EQ(version.err, "");
}

TEST(ViewerProgram, RefusesAnUnknownOptionWithStatusTwo) {
    const Streams run = RunViewer(kNoDisplay, "--bogus");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("fractal: unrecognized option '--bogus'\n")) << run.err;
}

TEST(ViewerProgram, SaysInOneLineThatThereIsNoDisplay) {
    // env removes the variables first and then applies the assignments after them, so each case
    // sets only what it names.
    const struct {
        std::string environment;
        const char* why;
    } cases[] = {
        {kNoDisplay, "nothing names a display"},
        {kNoDisplay + "DISPLAY=:65123 ", "an X display that is not there"},
        {kNoDisplay + "QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR=/nonexistent ", "no compositor"},
    };
    for (const auto& c : cases) {
        const Streams run = RunViewer(c.environment, "");
        EXPECT_EQ(run.status, 1) << c.why;
        EXPECT_EQ(run.out, "") << c.why;
        // The whole stream is compared, so a further line from Qt would fail the test. Status 1
        // sets this failure apart from a refused command line, which gives 2.
        EXPECT_EQ(run.err, kNoDisplayMessage) << c.why;
    }
}

// Qt's own options still reach it: this one gives the viewer a platform
// that needs no display, so it runs until `timeout` stops it (124).
TEST(ViewerProgram, PassesTheToolkitsOptionsOn) {
    // A passing run takes the full three seconds. Both streams are captured so that an early exit
    // shows its reason in the failure message.
    const CommandResult run =
        RunCommand(kNoDisplay + "timeout 3 " + kViewer + " -platform offscreen 2>&1");
    EXPECT_EQ(run.status, 124) << run.out;
}

// Writes to /dev/full fail with "no space left". Short output may sit in a buffer until it is
// flushed, so the program has to notice a failed flush as well to return 1.
TEST(ViewerProgram, FailsWhenTheAnswerCannotBeWritten) {
    for (const char* option : {"--help", "--version"}) {
        const CommandResult run =
            RunCommand(kNoDisplay + kViewer + " " + option + " >/dev/full 2>/dev/null");
        EXPECT_EQ(run.status, 1) << option;
    }
}

}  // namespace
}  // namespace fractal::ui
