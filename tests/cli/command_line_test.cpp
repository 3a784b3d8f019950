// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "generated/fractal_version.h"

namespace fractal {
namespace {

CommandLineResult Read(const std::vector<std::string>& args) {
    return ReadCommandLine(args);
}

// The words of a command line written as one text, split at blanks.
std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start < line.size()) {
        const size_t end = std::min(line.find(' ', start), line.size());
        words.emplace_back(line.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

TEST(CommandLine, DefaultsAreTheWindowsStartValues) {
    const CommandLineResult r = Read({});
    ASSERT_TRUE(r.job);
    const RenderRequest& q = r.job->request;
    EXPECT_EQ(q.kind, FractalKind::Mandelbrot);
    EXPECT_EQ(r.job->bounds.Xmin, -2.3L);
    EXPECT_EQ(r.job->bounds.Ymax, 1.5L);
    EXPECT_EQ(q.width, 300);
    EXPECT_EQ(q.height, 300);
    EXPECT_EQ(q.MaxIterations, 300);
    EXPECT_EQ(q.EscapeLimit, 10);
    EXPECT_EQ(q.factors.RedFactor, 10);
    EXPECT_EQ(q.factors.GreenFactor, 5);
    EXPECT_EQ(q.factors.BlueFactor, 1);
    EXPECT_EQ(q.C_real, -0.5L);
    EXPECT_EQ(q.C_imag, 0.6L);
    EXPECT_FALSE(r.job->outPath);
    EXPECT_EQ(r.job->threads, HardwareThreads());
}

TEST(CommandLine, EveryOptionReachesTheRequest) {
    const CommandLineResult r =
        Read(Words("--kind julia2 --view -1 1e-3 -0.25 2 --width $10 --height 7 --iterations -1 "
                   "--factors -1 0x10 256 --c 0.1 -0.2 --out a.ppm --threads 3"));
    ASSERT_TRUE(r.job) << r.err;
    const RenderRequest& q = r.job->request;
    EXPECT_EQ(q.kind, FractalKind::Julia2);
    EXPECT_EQ(q.EscapeLimit, 100);
    EXPECT_EQ(r.job->bounds.Xmin, -1);
    EXPECT_EQ(r.job->bounds.Xmax, 1e-3L);
    EXPECT_EQ(r.job->bounds.Ymin, -0.25L);
    EXPECT_EQ(r.job->bounds.Ymax, 2);
    EXPECT_EQ(q.width, 16);
    EXPECT_EQ(q.height, 7);
    EXPECT_EQ(q.MaxIterations, -1);
    EXPECT_EQ(q.factors.GreenFactor, 16);
    EXPECT_EQ(q.C_imag, -0.2L);
    EXPECT_EQ(*r.job->outPath, "a.ppm");
    EXPECT_EQ(r.job->threads, 3);
}

TEST(CommandLine, NumbersWithoutALeadingDigitAreValues) {
    const CommandLineResult r = Read(Words("--view -.5 .5 -.25e1 +.5 --c -.125 -.0 --size 4"));
    ASSERT_TRUE(r.job) << r.err;
    const RenderRequest& q = r.job->request;
    EXPECT_EQ(r.job->bounds.Xmin, -0.5L);
    EXPECT_EQ(r.job->bounds.Xmax, 0.5L);
    EXPECT_EQ(r.job->bounds.Ymin, -2.5L);
    EXPECT_EQ(r.job->bounds.Ymax, 0.5L);
    EXPECT_EQ(q.C_real, -0.125L);
    EXPECT_EQ(q.C_imag, 0);
    EXPECT_EQ(q.width, 4);
}

TEST(CommandLine, KindDefaultViewAndSize) {
    const CommandLineResult r = Read({"--kind", "julia", "--size", "0"});
    ASSERT_TRUE(r.job);
    EXPECT_EQ(r.job->bounds.Xmin, -1.5L);
    EXPECT_EQ(r.job->request.width, 0);
    EXPECT_EQ(r.job->request.height, 0);
    EXPECT_EQ(Read({"--kind", "julia2"}).job->bounds.Xmax, 2);
}

// Every line of `err` starts with the program's name.
bool EveryLineNamesTheProgram(const std::string& err) {
    std::istringstream lines(err);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.starts_with("fractal-render: ")) {
            return false;
        }
    }
    return !err.empty() && err.back() == '\n';
}

TEST(CommandLine, RejectedCommandLines) {
    struct Case {
        std::vector<std::string> args;
        std::string err;  // expected start of stderr, after "fractal-render: "
        const char* why;
    };
    const Case cases[] = {
        {{"--iterations", "abc"},
         "--iterations: 'abc' is not a valid integer value\n",
         "integer text"},
        {{"--view", "-2,3", "0.7", "-1.5", "1.5"},
         "--view: '-2,3' is not a valid floating point value\n",
         "comma is not the separator here"},
        {{"--c", "1E5000", "0"}, "--c: '1E5000' is not a valid floating point value\n", "range"},
        {{"--size", "2147483648"},
         "--size: '2147483648' is not a valid integer value\n",
         "32 bits"},
        {{"--size", ""}, "--size: '' is not a valid integer value\n", "an empty size is a text"},
        {{"--width", ""}, "--width: '' is not a valid integer value\n", "so is an empty width"},
        {{"--height", "7", "--width", "x"}, "--width: 'x' is not a valid integer value\n", "width"},
        {{"--height", "y"}, "--height: 'y' is not a valid integer value\n", "height"},
        {{"--factors", "1", "2", ""}, "--factors: '' is not a valid integer value\n", "factor"},
        {{"--out", "picture.gif"},
         "--out: cannot write 'picture.gif': the file name must end in .ppm, .png or .jpg\n",
         "unknown extension"},
        {{"--size", "0", "--out", "a.png"},
         "--out: cannot write 'a.png': a PNG picture needs at least one pixel\n",
         "PNG cannot hold an empty picture either"},
        {{"--size", "10", "--rows", "5", "6"},
         "--rows: 5 6 is not a band of rows within the picture's 0 to 9\n",
         "a band beyond the last row"},
        {{"--size", "10", "--rows", "-1", "2"}, "--rows: -1 2 is not a band", "above the top"},
        {{"--size", "10", "--rows", "3", "0"}, "--rows: 3 0 is not a band", "no rows"},
        {{"--rows", "x", "1"}, "--rows: 'x' is not a valid integer value\n", "not a number"},
        {{"--rows", "0", "1", "--out", "a.jpg"},
         "--rows: a band is written as .png or .ppm",
         "a JPEG band could not be joined without loss"},
        {{"--size", "10", "--split", "11"}, "--split: give 1 to 10 bands", "more bands than rows"},
        {{"--split", "0"}, "--split: give 1 to 300 bands", "no bands"},
        {{"--join", "a.png", "--iterations", "5", "--out", "b.png"},
         "--join: --iterations cannot be given: the bands carry their request\n",
         "a join renders nothing"},
        {{"--join", "a.png"}, "--join: give --out FILE", "a join writes a file"},
        {{"--from", "/nonexistent/a.png"},
         "--from: /nonexistent/a.png: cannot be opened\n",
         "the picture to render again is missing"},
        {{"--out", ""}, "--out: an empty text is not a file name\n", "no name at all"},
        {{"--out", "x.JPG"}, "--out: cannot write 'x.JPG'", "endings are lower case"},
        {{"--size", "0", "--out", "a.jpg"},
         "--out: cannot write 'a.jpg': a JPEG picture needs at least one pixel\n",
         "JPEG cannot hold an empty picture"},
        {{"--width", "5", "--height", "-1", "--out", "a.jpg"},
         "--out: cannot write 'a.jpg'",
         "no rows"},
        {{"--width", "65501", "--height", "1", "--out", "a.jpg"},
         "--out: cannot write 'a.jpg': a JPEG picture is at most 65500 pixels wide and 65500 "
         "high, and this one is 65501 x 1 (a .ppm file has no such limit)\n",
         "wider than the JPEG library's limit, refused before any work"},
        {{"--width", "1", "--height", "100000", "--out", "a.jpg"},
         "--out: cannot write 'a.jpg': a JPEG picture is at most",
         "taller than the limit"},
        {{"--kind", "newton"}, "--kind: newton not in {mandelbrot,julia,julia2}\n", "kind"},
        {{"--size", "5", "--width", "4"}, "--size excludes --width\n", "size excludes width"},
        {{"--view", "1", "2"}, "--view: ", "too few bounds"},
        {{"--frobnicate"}, "The following argument was not expected: --frobnicate\n", "unknown"},
        {{"--threads", "0"},
         "--threads: '0' is not a valid number of threads: give 1 or more\n",
         "none"},
        {{"--threads", "-4"}, "--threads: '-4' is not a valid number of threads", "negative"},
        {{"--threads", "many"}, "--threads: 'many' is not a valid integer value\n", "not a number"},
        {{"--threads", ""}, "--threads: '' is not a valid integer value\n", "empty count"},
        {{"--view", "-,5", "1", "2", "3"},
         "--view: '-,5' is not a valid floating point value\n",
         "a negative text without a leading digit is a value, not an option"},
        {{"--kind", "-.5"}, "--kind: -.5 not in", "the parser's own message shows the text"},
    };
    for (const Case& c : cases) {
        const CommandLineResult r = Read(c.args);
        EXPECT_FALSE(r.job) << c.why;
        EXPECT_EQ(r.exitCode, kExitUsage) << c.why;
        const std::string expected = "fractal-render: " + c.err;
        EXPECT_EQ(r.err.substr(0, expected.size()), expected) << c.why;
        EXPECT_TRUE(EveryLineNamesTheProgram(r.err)) << c.why << ": " << r.err;
    }
}

TEST(CommandLine, ErrorLinesNameTheProgramOnEveryLine) {
    EXPECT_EQ(ErrorLines("Floating point overflow"), "fractal-render: Floating point overflow\n");
    EXPECT_EQ(ErrorLines("first\nsecond"), "fractal-render: first\nfractal-render: second\n");
    EXPECT_EQ(ErrorLines(""), "fractal-render: \n");
}

TEST(CommandLine, FileNameEndingChoosesTheFormat) {
    struct Case {
        std::string out;
        PictureFormat format;
        const char* why;
    };
    const Case cases[] = {
        {"a.ppm", PictureFormat::Ppm, "portable pixmap"},
        {"a.jpg", PictureFormat::Jpeg, "JPEG"},
        {"a.png", PictureFormat::Png, "PNG"},
        {"dir/x.ppm.jpg", PictureFormat::Jpeg, "only the last ending counts"},
        {"x.jpg.ppm", PictureFormat::Ppm, "only the last ending counts"},
        {".ppm", PictureFormat::Ppm, "a hidden file of that name"},
        {"dir/.jpg", PictureFormat::Jpeg, "a hidden file in a directory"},
    };
    for (const Case& c : cases) {
        const CommandLineResult r = Read({"--out", c.out});
        ASSERT_TRUE(r.job) << c.why << ": " << r.err;
        EXPECT_EQ(*r.job->outPath, c.out) << c.why;
        EXPECT_EQ(r.job->outFormat, c.format) << c.why;
    }
    // An empty picture is still a valid PPM, and the JPEG limit is inclusive.
    EXPECT_TRUE(Read({"--size", "0", "--out", "a.ppm"}).job);
    EXPECT_TRUE(Read({"--width", "65500", "--height", "65500", "--out", "a.jpg"}).job);
    EXPECT_TRUE(Read({"--width", "65501", "--height", "1", "--out", "a.ppm"}).job);
}

TEST(CommandLine, HelpExplainsTheOptions) {
    const CommandLineResult r = Read({"--help"});
    EXPECT_FALSE(r.job);
    EXPECT_EQ(r.exitCode, 0);
    for (const char* option : {"--kind", "--view", "--size", "--width", "--height", "--iterations",
                               "--factors", "--c", "--out", "--threads"}) {
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    }
    // The placeholders are the words the descriptions use, not the parser's
    // type names.
    for (const char* entry : {"--kind KIND", "--size N=", "--width N=", "--height N=",
                              "--iterations N=", "--factors N=", "--out FILE", "--threads N"}) {
        EXPECT_NE(r.out.find(entry), std::string::npos) << entry << "\n" << r.out;
    }
    EXPECT_EQ(r.out.find("TEXT"), std::string::npos) << r.out;
    // The same text on every machine.
    EXPECT_NE(r.out.find("(default: all hardware threads)"), std::string::npos) << r.out;
}

// Each option's entry shows its default, as CLI11's captured value (=300) or
// in words; an option whose default is to do nothing is explained below the
// list ("Without --out ...").
TEST(CommandLine, HelpGivesEveryDefault) {
    const std::string help = Read({"--help"}).out;
    std::istringstream lines(help);
    std::string line;
    std::vector<std::string> entries;
    while (std::getline(lines, line)) {
        if (line.starts_with("  -")) {
            entries.push_back(line);
        } else if (!entries.empty() && line.starts_with("      ")) {
            entries.back() += line;
        }
    }
    ASSERT_GE(entries.size(), 11u) << help;
    for (const std::string& entry : entries) {
        const std::string name =
            entry.substr(entry.find("--"), entry.find(' ', 4) - entry.find("--"));
        if (name == "--help" || name == "--version") {
            continue;
        }
        const bool shown = entry.find('=') != std::string::npos ||
                           entry.find("default") != std::string::npos ||
                           help.find("Without " + name + " ") != std::string::npos;
        EXPECT_TRUE(shown) << entry;
    }
    EXPECT_NE(help.find("mandelbrot -2.3 0.7 -1.5 1.5\n"), std::string::npos) << help;
    EXPECT_NE(help.find("julia -1.5 1.5 -1.5 1.5\n"), std::string::npos) << help;
    EXPECT_NE(help.find("julia2 -2 2 -2 2\n"), std::string::npos) << help;
}

TEST(CommandLine, VersionIsTheProjects) {
    const CommandLineResult r = Read({"--version"});
    EXPECT_FALSE(r.job);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "fractal-render " + std::string(kProjectVersion) + "\n");
    EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace fractal
