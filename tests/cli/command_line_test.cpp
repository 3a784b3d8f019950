// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/option_table.h"
#include "generated/fractal_version.h"
#include "tests/support/shell.h"

namespace fractal {
namespace {

using test_support::Lines;

// Checks what ReadCommandLine makes of a list of words: a job, or an exit code with the text to
// print. No picture is rendered; the tests look only at the CommandLineResult. Many tests are
// tables whose cases carry a command line, the expected outcome and often a reason that is printed
// when the case fails. Command lines are written as one text and split by Words, or as a list
// where an argument may be empty. ExpectSameJobs compares two spellings of a job through
// Described, so its tables need not spell out the resulting fields.
CommandLineResult Read(const std::vector<std::string>& args) {
    return ReadCommandLine(args);
}

// The words of a command line written as one text, split at blanks.
std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start < line.size()) {
        // After the last blank, find returns npos, the largest size_t, and min turns that into the
        // end of the text, so the last word is taken too.
        const size_t end = std::min(line.find(' ', start), line.size());
        // There is no quoting. Two blanks in a row give an empty word between them, while a single
        // blank at the end adds nothing, because the loop then stops.
        words.emplace_back(line.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// An empty command line is a complete request. These numbers also stand behind other tests: the
// 300 rows, for example, are the upper limit in the message for --split 0.
TEST(CommandLine, DefaultsAreTheWindowsStartValues) {
    const CommandLineResult r = Read({});
    // An ASSERT and not an EXPECT, because the lines below read through r.job and must not run
    // without it.
    ASSERT_TRUE(r.job);
    const RenderRequest& q = r.job->request;
    EXPECT_EQ(q.kind, FractalKind::Mandelbrot);
    // The comparison is exact, so the literals need their L: where long double is wider than
    // double, -2.3 and -2.3L are different numbers.
    EXPECT_EQ(r.job->bounds.Xmin, -2.3L);
    EXPECT_EQ(r.job->bounds.Ymax, 1.5L);
    EXPECT_EQ(q.width, 300);
    EXPECT_EQ(q.height, 300);
    EXPECT_EQ(q.MaxIterations, 300);
    // No option is given for the limit; it goes with the kind, 10 here and 100 for julia2 in the
    // next test.
    EXPECT_EQ(q.EscapeLimit, 10);
    EXPECT_EQ(q.factors.RedFactor, 10);
    EXPECT_EQ(q.factors.GreenFactor, 5);
    EXPECT_EQ(q.factors.BlueFactor, 1);
    EXPECT_EQ(q.C_real, -0.5L);
    EXPECT_EQ(q.C_imag, 0.6L);
    EXPECT_FALSE(r.job->outPath);
    // Compared with the function and not with a number, because the count depends on the machine
    // that runs the test.
    EXPECT_EQ(r.job->threads, HardwareThreads());
}

// The request values checked here differ from the start values of the test above, so an option
// that is read but not carried into the job shows up.
TEST(CommandLine, EveryOptionReachesTheRequest) {
    const CommandLineResult r =
        Read(Words("--kind julia2 --view -1 1e-3 -0.25 2 --width $10 --height 7 --iterations -1 "
                   "--factors -1 0x10 256 --c 0.1 -0.2 --out a.ppm --threads 3"));
    // On failure the error text is printed, which tells which of the many options was refused.
    ASSERT_TRUE(r.job) << r.err;
    const RenderRequest& q = r.job->request;
    EXPECT_EQ(q.kind, FractalKind::Julia2);
    EXPECT_EQ(q.EscapeLimit, 100);
    EXPECT_EQ(r.job->bounds.Xmin, -1);
    EXPECT_EQ(r.job->bounds.Xmax, 1e-3L);
    EXPECT_EQ(r.job->bounds.Ymin, -0.25L);
    EXPECT_EQ(r.job->bounds.Ymax, 2);
    // "$10" is hexadecimal, 1 * 16 + 0 = 16. The green factor below is written 0x10 and gives the
    // same 16.
    EXPECT_EQ(q.width, 16);
    EXPECT_EQ(q.height, 7);
    // A negative count is accepted and kept as it is, and its leading dash does not make it an
    // option.
    EXPECT_EQ(q.MaxIterations, -1);
    EXPECT_EQ(q.factors.GreenFactor, 16);
    EXPECT_EQ(q.C_imag, -0.2L);
    EXPECT_EQ(*r.job->outPath, "a.ppm");
    EXPECT_EQ(r.job->threads, 3);
}

// A text such as -.5 starts with a dash like an option, and -.25e1 has no digit before the point
// either. If they were taken for options, --view would be left with too few numbers.
TEST(CommandLine, NumbersWithoutALeadingDigitAreValues) {
    const CommandLineResult r = Read(Words("--view -.5 .5 -.25e1 +.5 --c -.125 -.0 --size 4"));
    ASSERT_TRUE(r.job) << r.err;
    const RenderRequest& q = r.job->request;
    EXPECT_EQ(r.job->bounds.Xmin, -0.5L);
    EXPECT_EQ(r.job->bounds.Xmax, 0.5L);
    // -.25e1 is -0.25 * 10 = -2.5.
    EXPECT_EQ(r.job->bounds.Ymin, -2.5L);
    EXPECT_EQ(r.job->bounds.Ymax, 0.5L);
    EXPECT_EQ(q.C_real, -0.125L);
    // Negative zero compares equal to 0, so this does not tell whether the sign of -.0 is kept.
    EXPECT_EQ(q.C_imag, 0);
    EXPECT_EQ(q.width, 4);
}

// The kind brings its own view when no --view is given. A size of 0 is accepted here because no
// output file is named; RejectedCommandLines shows it refused for .png and .jpg.
TEST(CommandLine, KindDefaultViewAndSize) {
    const CommandLineResult r = Read({"--kind", "julia", "--size", "0"});
    ASSERT_TRUE(r.job);
    EXPECT_EQ(r.job->bounds.Xmin, -1.5L);
    EXPECT_EQ(r.job->request.width, 0);
    EXPECT_EQ(r.job->request.height, 0);
    EXPECT_EQ(Read({"--kind", "julia2"}).job->bounds.Xmax, 2);
}

// Every field of a job, to compare two command lines' jobs.
std::string Described(const CommandLineResult& r) {
    // A refused command line is described by its error. Two lines refused with the same error
    // therefore compare equal, which is why ExpectSameJobs also asks for a job.
    if (!r.job) {
        return "no job: " + r.err;
    }
    const RenderJob& j = *r.job;
    const RenderRequest& q = j.request;
    std::ostringstream out;
    // Bounds and the constant are printed with the stream's default of six significant digits, so
    // the cases of a table should differ within those. A job without a split shows 0, which cannot
    // be confused with a given one, since --split 0 is refused. A field added to the job has to be
    // added here as well, or the tables will not notice a difference in it.
    out << static_cast<int>(q.kind) << " " << q.width << "x" << q.height << " i" << q.MaxIterations
        << " e" << q.EscapeLimit << " f" << q.factors.RedFactor << "," << q.factors.GreenFactor
        << "," << q.factors.BlueFactor << " c" << q.C_real << "," << q.C_imag << " v"
        << j.bounds.Xmin << "," << j.bounds.Xmax << "," << j.bounds.Ymin << "," << j.bounds.Ymax
        << " o" << j.outPath.value_or("-") << "/" << static_cast<int>(j.outFormat) << " t"
        << j.threads << " q" << j.quiet << " s" << j.split.value_or(0);
    // Written only when given, so a job with a band never reads like a job for the whole picture.
    if (j.rows) {
        out << " r" << j.rows->first << "+" << j.rows->count;
    }
    // The bands keep their order and each has its own mark, so a changed order or a lost band
    // shows.
    for (const std::string& band : j.joinPaths) {
        out << " j" << band;
    }
    return out.str();
}

// Pairs of command lines that ask for the same job.
struct SameJob {
    // The spelling under test. Both lines go through Words, so neither can contain an empty
    // argument or a blank within one.
    const char* line;
    // The plain spelling it must equal.
    const char* same;
    const char* why;
};

void ExpectSameJobs(std::span<const SameJob> cases) {
    for (const SameJob& c : cases) {
        const CommandLineResult r = Read(Words(c.line));
        // Only the first line is asked for a job. If the second has none, its description starts
        // with "no job" and the comparison below fails. EXPECT lets the remaining cases run after
        // a failure.
        EXPECT_TRUE(r.job) << c.line << ": " << r.err;
        EXPECT_EQ(Described(r), Described(Read(Words(c.same)))) << c.line << ": " << c.why;
    }
}

TEST(CommandLine, ShortOptionsAreTheirLongForms) {
    // In a group the letters are read from the left: in -qs40 the flag q takes no text, so s is
    // the next option, and what is left, 40, is its text. In -oa.png the option o takes a text, so
    // everything after it is the file name.
    const SameJob cases[] = {
        {"-o a.png", "--out a.png", "-o"},
        {"-s 40", "--size 40", "-s"},
        {"-i 50", "--iterations 50", "-i"},
        {"-k julia", "--kind julia", "-k"},
        {"-q", "--quiet", "-q"},
        {"-T 3", "--threads 3", "-T, as compressors spell it"},
        {"-oa.png -s40 -i50 -kjulia -T3",
         "--out a.png --size 40 --iterations 50 --kind julia "
         "--threads 3",
         "the text joined to the letter"},
        {"-qs 40", "--quiet --size 40", "a flag grouped with the next letter"},
        {"-qs40", "--quiet --size 40", "grouped, with the text joined"},
        {"-i -1", "--iterations -1", "a negative text after a short option"},
        {"--out=a.png --size=40 --kind=julia", "--out a.png --size 40 --kind julia",
         "long options take a joined text too"},
        {"--c=-.5 .25", "--c -.5 .25", "the joined text is the first of two"},
        {"--out -- -a.png", "--out=-a.png", "-- lets a text start with a dash"},
    };
    ExpectSameJobs(cases);
    // The table only shows that two spellings agree, and they could agree on a wrong name, so the
    // name itself is checked once.
    EXPECT_EQ(*Read(Words("--out -- -a.png")).job->outPath, "-a.png");
    // Help gives no job, so it cannot stand in the table; the printed texts are compared instead.
    EXPECT_EQ(Read({"-h"}).out, Read({"--help"}).out);
}

// The ways of writing an option the parser of before took still read the
// same.
TEST(CommandLine, TheFormsOfBeforeStillRead) {
    // When an option takes several texts, the one after the equals sign is the first and the next
    // words supply the rest: --factors=1 2 3 gives 1, 2 and 3.
    const SameJob cases[] = {
        {"--iterations=500", "--iterations 500", "a joined text"},
        {"--factors=1 2 3", "--factors 1 2 3", "the first of three joined"},
        {"--view=-1 1 -.5 .5", "--view -1 1 -.5 .5", "a negative first bound joined"},
        {"--out=a.png --size=4", "--out a.png --size 4", "two joined texts"},
        {"--join=a.png b.png --out c.png", "--join a.png b.png --out c.png", "a list"},
        {"--quiet --iterations -1", "--iterations -1 --quiet", "any order"},
    };
    ExpectSameJobs(cases);
}

TEST(CommandLine, TheLastOfARepeatedOptionCounts) {
    // A later use replaces the earlier one as a whole and is not added to it: after --join a.png,
    // --join b.png c.png leaves two bands, not three. Other options are untouched, so --width 7
    // replaces the 4 and leaves the height at 3. The last case requires that texts are converted
    // only once it is known which use counts; converting them as they are met would stop at x.
    const SameJob cases[] = {
        {"--size 4 --size 5", "--size 5", "one text"},
        {"--width 4 --height 3 --width 7", "--width 7 --height 3", "the other one stays"},
        {"--view 0 1 0 1 --view -1 2 -3 4", "--view -1 2 -3 4", "four texts"},
        {"--factors 1 2 3 --factors 4 5 6", "--factors 4 5 6", "three"},
        {"--kind julia --kind mandelbrot", "--kind mandelbrot", "the kind and its view"},
        {"--out a.png --out b.jpg", "--out b.jpg", "the file and its format"},
        {"-s 4 --size 6", "--size 6", "short and long forms are one option"},
        {"--join a.png --join b.png c.png --out x.png", "--join b.png c.png --out x.png",
         "a list too"},
        {"--quiet --quiet", "--quiet", "a flag"},
        {"--size 4 --size x --size 5", "--size 5", "an earlier bad text is never read"},
    };
    ExpectSameJobs(cases);
}

TEST(CommandLine, Julia2TakesTheWindowsJulia2Colours) {
    // Which colours apply can be settled only after the whole line is read: given factors win even
    // when they stand before the kind, and without them the last kind decides. The first case ties
    // the colours to their numbers, 28 203 10; the second does so for the start colours, 10 5 1.
    const SameJob cases[] = {
        {"--kind julia2", "--kind julia2 --factors 28 203 10", "the Julia2 button's colours"},
        {"--kind julia", "--kind julia --factors 10 5 1", "the other kinds keep the start ones"},
        {"--factors 1 2 3 --kind julia2", "--kind julia2 --factors 1 2 3",
         "given factors win in any order"},
        {"--kind julia2 --kind julia", "--kind julia", "the last kind decides the colours"},
    };
    ExpectSameJobs(cases);
}

// Every line of `err` starts with the program's name.
bool EveryLineNamesTheProgram(const std::string& err) {
    std::istringstream lines(err);
    std::string line;
    // getline also returns a last line that has no newline, so the loop alone would accept a
    // message that is cut short.
    while (std::getline(lines, line)) {
        if (!line.starts_with("fractal-render: ")) {
            return false;
        }
    }
    // An empty text has no lines and would pass the loop, so it is refused here; the test for
    // emptiness also has to come before back(), which needs a character.
    return !err.empty() && err.back() == '\n';
}

// Besides wrong texts, the cases cover options that exclude each other, sizes a format cannot
// hold, missing or surplus values, and misspelt names. The --from case goes to the file system
// while the command line is read: it needs a path that does not exist, and it expects the system's
// reason in English.
TEST(CommandLine, RejectedCommandLines) {
    struct Case {
        // Given one by one and not as a line for Words, because many cases need an empty argument.
        std::vector<std::string> args;
        std::string err;  // expected start of stderr, after "fractal-render: "
        const char* why;
    };
    // The limits in the messages follow from the case. --split allows as many bands as there are
    // rows to render: 300 by default, 10 with --size 10, and 2 once --rows 0 2 is added. The last
    // row is the height minus 1, so for the height -2147483648 the message says -2147483649, a
    // number that does not fit in 32 bits and has to be computed in a wider type. A suggestion is
    // expected for a near miss such as --wdth, but not for a one-letter name such as --s.
    const Case cases[] = {
        {{"--iterations", "abc"},
         "--iterations: 'abc' is not a valid integer value\n",
         "integer text"},
        {{"--view", "-2,3", "0,7", "-1,5", "1,5"},
         "--view: '-2,3' is not a valid floating point value (numbers are written with a full "
         "stop: -2.3)\n",
         "comma is not the separator here, and the message says which is"},
        {{"--c", "0", "0,6"},
         "--c: '0,6' is not a valid floating point value (numbers are written with a full stop: "
         "0.6)\n",
         "the hint for every number, not only the first"},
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
        {{"--size", "10", "--rows", "0", "2", "--split", "5"},
         "--split: give 1 to 2 bands for the 2 rows 0 to 1\n",
         "the rows rendered are split, not the picture"},
        {{"--size", "10", "--rows", "7", "3", "--split", "0"},
         "--split: give 1 to 3 bands for the 3 rows 7 to 9\n",
         "no bands of a band"},
        {{"--size", "0", "--split", "1"},
         "--split: a picture 0 rows high has no rows to split\n",
         "one empty band is no band"},
        {{"--height", "-3", "--split", "1"},
         "--split: a picture -3 rows high has no rows to split\n",
         "nor is a negative count"},
        {{"--height", "-2147483648", "--rows", "0", "100"},
         "--rows: 0 100 is not a band of rows within the picture's 0 to -2147483649\n",
         "the lowest height: its sums overflow 32 bits"},
        {{"--height", "2147483647", "--rows", "2147483647", "1"},
         "--rows: 2147483647 1 is not a band of rows within the picture's 0 to 2147483646\n",
         "one past the last row of the highest picture"},
        {{"--height", "-2147483648", "--split", "3"},
         "--split: a picture -2147483648 rows high has no rows to split\n",
         "the lowest height split"},
        {{"--join", "a.png", "--iterations", "5", "--out", "b.png"},
         "--join: --iterations cannot be given: the bands carry their request\n",
         "a join renders nothing"},
        {{"--join", "a.png"}, "--join: give --out FILE", "a join writes a file"},
        {{"--from", "/nonexistent/a.png"},
         "--from: /nonexistent/a.png: cannot be opened: No such file or directory\n",
         "the picture to render again is missing, and the system says why"},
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
        {{"--kind", "newton"}, "--kind: 'newton' is not mandelbrot, julia or julia2\n", "kind"},
        {{"--size", "5", "--width", "4"},
         "--size and --width cannot both be given: --size gives the width and the height\n",
         "size excludes width"},
        {{"--height", "4", "--size", "5"},
         "--size and --height cannot both be given: --size gives the width and the height\n",
         "in either order"},
        {{"--view", "1", "2"}, "--view needs four numbers: XMIN XMAX YMIN YMAX\n", "too few"},
        {{"--view", "1", "2", "--size", "4"},
         "--view needs four numbers: XMIN XMAX YMIN YMAX\n",
         "the next option is not taken for a bound"},
        {{"--c", "1"}, "--c needs two numbers: RE IM\n", "one half of the constant"},
        {{"--factors", "1", "2"}, "--factors needs three numbers: R G B\n", "two factors"},
        {{"--rows", "1"}, "--rows needs two numbers: FIRST COUNT\n", "no count"},
        {{"--size"}, "--size needs a number: N\n", "nothing after the last option"},
        {{"--kind", "--size", "4"}, "--kind needs a name: KIND\n", "an option is not a name"},
        {{"--out"}, "--out needs a file name: FILE\n", "no file"},
        {{"--join", "--out", "a.png"},
         "--join needs one or more file names: BAND...\n",
         "no bands"},
        {{"--factors", "1", "2", "3", "4"},
         "unexpected argument '4' (--factors takes three numbers: R G B)\n",
         "one factor too many"},
        {{"--quiet", "yes"},
         "unexpected argument 'yes' (--quiet takes no value)\n",
         "a flag takes nothing"},
        {{"--quiet=yes"}, "--quiet takes no value\n", "not even joined to it"},
        {{"picture.png"}, "unexpected argument 'picture.png'\n", "no operands"},
        {{"--", "--size", "4"}, "unexpected argument '--size'\n", "no option after --"},
        {{"--frobnicate"}, "unknown option --frobnicate\n", "unknown, and like no option"},
        {{"--iteration", "500"},
         "unknown option --iteration (did you mean --iterations?)\n",
         "one letter short"},
        {{"--iterations", "5", "--wdth", "3"},
         "unknown option --wdth (did you mean --width?)\n",
         "one letter left out of a short name"},
        {{"--sise=4"}, "unknown option --sise (did you mean --size?)\n", "joined text left out"},
        {{"-kind", "julia"},
         "unknown option -kind (did you mean --kind?)\n",
         "one dash for a long name"},
        {{"-x"}, "unknown option -x\n", "no such short option"},
        {{"-qx"}, "unknown option -x\n", "a group of flags names the letter"},
        {{"-c", "1", "2"}, "unknown option -c (did you mean --c?)\n", "--c has no short form"},
        {{"--s", "4"}, "unknown option --s\n", "a one-letter name is no slip of another"},
        {{"--x"}, "unknown option --x\n", "nor of --c"},
        {{"--=4"}, "unknown option --\n", "no name is a slip of nothing"},
        {{"--sizes", "4"}, "unknown option --sizes (did you mean --size?)\n", "a letter too many"},
        {{"---size", "4"}, "unknown option ---size (did you mean --size?)\n", "a dash too many"},
        {{"--size=", "--out", "a.ppm"},
         "--size: '' is not a valid integer value\n",
         "an empty joined text is a text"},
        {{"--threads", "0"},
         "--threads: '0' is not a valid number of threads: give 1 or more\n",
         "none"},
        {{"--threads", "-4"}, "--threads: '-4' is not a valid number of threads", "negative"},
        {{"--threads", "many"}, "--threads: 'many' is not a valid integer value\n", "not a number"},
        {{"--threads", ""}, "--threads: '' is not a valid integer value\n", "empty count"},
        {{"--view", "-,5", "1", "2", "3"},
         "--view: '-,5' is not a valid floating point value (numbers are written with a full "
         "stop: -.5)\n",
         "a negative text without a leading digit is a value, not an option"},
        {{"--kind", "-.5"}, "--kind: '-.5' is not mandelbrot", "the message shows the text"},
        {{"--size", "4", "--size", "x"},
         "--size: 'x' is not a valid integer value\n",
         "the last of two counts, bad or not"},
    };
    for (const Case& c : cases) {
        const CommandLineResult r = Read(c.args);
        // All checks of a case are EXPECTs, so one wrong message does not hide the cases after it.
        EXPECT_FALSE(r.job) << c.why;
        EXPECT_EQ(r.exitCode, kExitUsage) << c.why;
        const std::string expected = "fractal-render: " + c.err;
        // Only the start is compared, so a case may quote just the telling part of a long message.
        // Where err ends in a newline, the whole first line has to match. If the real text is
        // shorter, substr returns all of it and the comparison fails without throwing.
        EXPECT_EQ(r.err.substr(0, expected.size()), expected) << c.why;
        // Looks at the whole text, because the comparison above stops where the expected part ends
        // and says nothing about lines that follow it.
        EXPECT_TRUE(EveryLineNamesTheProgram(r.err)) << c.why << ": " << r.err;
    }
}

// An option given with an empty text is given: its text is refused like
// any other that does not convert, never taken as the option left out.
TEST(CommandLine, EveryOptionRefusesAnEmptyText) {
    struct Case {
        // Words cannot be relied on for these, as an empty text at the end of a line would be
        // lost.
        std::vector<std::string> args;
        std::string err;  // expected start of stderr, after "fractal-render: "
    };
    // With several values the empty text stands in different places: first for --view and --rows,
    // in the middle for --factors, last for --c. This shows that each value is checked, not only
    // the first. The message for --from has a colon, a blank and another colon, because the empty
    // name is quoted between them.
    const Case cases[] = {
        {{"--kind", ""}, "--kind: '' is not mandelbrot, julia or julia2\n"},
        {{"--view", "", "1", "2", "3"}, "--view: '' is not a valid floating point value\n"},
        {{"--size", ""}, "--size: '' is not a valid integer value\n"},
        {{"--width", ""}, "--width: '' is not a valid integer value\n"},
        {{"--height", ""}, "--height: '' is not a valid integer value\n"},
        {{"--iterations", ""}, "--iterations: '' is not a valid integer value\n"},
        {{"--factors", "1", "", "3"}, "--factors: '' is not a valid integer value\n"},
        {{"--c", "0", ""}, "--c: '' is not a valid floating point value\n"},
        {{"--out", ""}, "--out: an empty text is not a file name\n"},
        {{"--from", ""}, "--from: : cannot be opened"},
        {{"--rows", "", "1"}, "--rows: '' is not a valid integer value\n"},
        {{"--split", ""}, "--split: '' is not a valid integer value\n"},
        {{"--threads", ""}, "--threads: '' is not a valid integer value\n"},
    };
    for (const Case& c : cases) {
        // The cases need no reason of their own: the first argument is the option's name and
        // identifies the case when it fails.
        const CommandLineResult r = Read(c.args);
        EXPECT_FALSE(r.job) << c.args.front();
        EXPECT_EQ(r.exitCode, kExitUsage) << c.args.front();
        const std::string expected = "fractal-render: " + c.err;
        EXPECT_EQ(r.err.substr(0, expected.size()), expected) << c.args.front();
    }
}

// A text of several lines gets the name on each of them, so every line can still be told apart in
// output mixed from several programs.
TEST(CommandLine, ErrorLinesNameTheProgramOnEveryLine) {
    EXPECT_EQ(ErrorLines("Floating point overflow"), "fractal-render: Floating point overflow\n");
    EXPECT_EQ(ErrorLines("first\nsecond"), "fractal-render: first\nfractal-render: second\n");
    // An empty message still gives one line, so an error never prints nothing at all.
    EXPECT_EQ(ErrorLines(""), "fractal-render: \n");
}

TEST(CommandLine, FileNameEndingChoosesTheFormat) {
    struct Case {
        // Compared with the job's path as well as used to choose the format: the name must come
        // through unchanged, directory included.
        std::string out;
        PictureFormat format;
        const char* why;
    };
    // The last two names consist of nothing but the ending. std::filesystem::path reports no
    // extension for a name like .ppm, so a check built on extension() would refuse them; here they
    // must be accepted.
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
        // The assertion ends the whole test at the first name that is refused, since the next
        // lines read through the job.
        ASSERT_TRUE(r.job) << c.why << ": " << r.err;
        EXPECT_EQ(*r.job->outPath, c.out) << c.why;
        EXPECT_EQ(r.job->outFormat, c.format) << c.why;
    }
    // An empty picture is still a valid PPM, and the JPEG limit is inclusive.
    EXPECT_TRUE(Read({"--size", "0", "--out", "a.ppm"}).job);
    // Only the command line is read, so the size costs nothing here; the samples of such a picture
    // would take 65500 * 65500 * 3 = 12870750000 bytes. One pixel more in either direction is
    // refused for .jpg.
    EXPECT_TRUE(Read({"--width", "65500", "--height", "65500", "--out", "a.jpg"}).job);
    // The width that RejectedCommandLines shows refused for .jpg passes for .ppm, so the limit
    // belongs to the format and not to the size options.
    EXPECT_TRUE(Read({"--width", "65501", "--height", "1", "--out", "a.ppm"}).job);
}

// The line of `lines` that starts with `start`, or "".
std::string LineStarting(const std::vector<std::string>& lines, std::string_view start) {
    // The first match counts, so a start that fits several lines gives the topmost one.
    const auto line =
        std::ranges::find_if(lines, [start](const std::string& l) { return l.starts_with(start); });
    // As long as the start is not empty, a line that was found is not empty either, and "" can
    // only mean that there was none.
    return line == lines.end() ? "" : *line;
}

TEST(CommandLine, HelpIsASynopsisUnderHeadings) {
    const CommandLineResult r = Read({"--help"});
    // Help is an answer and not a job: the text goes to out, err stays empty and the exit code is
    // 0, so a caller has to look at more than the missing job to recognise an error.
    EXPECT_FALSE(r.job);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> lines = Lines(r.out);
    // Stops here when nothing was printed, because front() needs a first line.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Usage: fractal-render [OPTION]...");
    // The headings, in this order, each on a line of its own.
    size_t previous = 0;
    // previous starts at 0, the index of the usage line, so the first heading has to come below
    // that line; each later heading then has to come below the one before it.
    for (const char* heading : {"Picture:", "Request:", "Output:", "Bands and films:", "Other:"}) {
        // Searches for the whole line, so a heading with other text on its line is not found.
        const auto at = std::ranges::find(lines, heading);
        ASSERT_NE(at, lines.end()) << heading << "\n" << r.out;
        EXPECT_GT(static_cast<size_t>(at - lines.begin()), previous) << heading;
        previous = static_cast<size_t>(at - lines.begin());
    }
    // Placeholders are words, defaults follow them; short forms come first
    // and long names line up.
    for (const char* entry :
         {"  -k, --kind KIND (default mandelbrot)",
          "      --view XMIN XMAX YMIN YMAX (default the kind's)", "  -s, --size N (default 300)",
          "      --width N (default 300)", "  -i, --iterations N (default 300)",
          "      --factors R G B (default 10 5 1, julia2 28 203 10)",
          "      --c RE IM (default -0.5 0.6)", "      --from PICTURE ", "  -o, --out FILE ",
          "  -q, --quiet ", "      --rows FIRST COUNT ", "      --split N ",
          "      --join BAND... ", "  -T, --threads N (default all hardware threads)",
          "  -h, --help ", "      --version "}) {
        // An entry is compared as the start of a line, so the explanation after it may change
        // freely. The blank at the end of entries such as "--quiet " makes sure that the name ends
        // there.
        EXPECT_NE(LineStarting(lines, entry), "") << entry << "\n" << r.out;
    }
    // Here the whole line has to match, since these lines hold nothing but a kind and its bounds.
    // The first repeats the view that DefaultsAreTheWindowsStartValues expects, -2.3 to 0.7 and
    // -1.5 to 1.5.
    for (const char* line :
         {"  mandelbrot -2.3 0.7 -1.5 1.5", "  julia -1.5 1.5 -1.5 1.5", "  julia2 -2 2 -2 2"}) {
        EXPECT_NE(std::ranges::find(lines, line), lines.end()) << line;
    }
    // The details are the manual's; the help fits a terminal.
    EXPECT_EQ(r.out.find("Without "), std::string::npos) << r.out;
    // The help shows values as separate words, --size N and not --size=N, so an equals sign
    // anywhere in it, explanations included, fails the test.
    EXPECT_EQ(r.out.find('='), std::string::npos) << r.out;
    for (const std::string& line : lines) {
        // size() counts bytes, so a character outside ASCII would count for more than one column.
        EXPECT_LE(line.size(), 80u) << line;
    }
}

// Every option of the table is in the help with its short form, and every
// default the table shows is on the option's line.
TEST(CommandLine, HelpListsEveryOptionOfTheTable) {
    // Asks with -h where the test above uses --help, so the short form is followed to the same
    // text.
    const std::vector<std::string> lines = Lines(Read({"-h"}).out);
    // Goes through the table that describes the options, so a new row is checked without a change
    // to this test.
    for (const OptionRow& row : OptionTable()) {
        // Both forms put the long name in the same column: two blanks, a dash, the letter, a comma
        // and a blank make 2 + 1 + 1 + 1 + 1 = 6 characters, and an option without a short form
        // gets six blanks instead.
        const std::string start = row.shortName != '\0' ? std::string("  -") + row.shortName +
                                                              ", " + std::string(row.name)
                                                        : "      " + std::string(row.name);
        // The added blank keeps a name from matching a longer one that begins with it.
        const std::string line = LineStarting(lines, start + " ");
        EXPECT_NE(line, "") << start;
        // Null for an option that shows no default; it has to be tested before it is called to get
        // the text.
        if (row.shownDefault != nullptr) {
            // Looked for anywhere in the line, because the option's placeholders stand between its
            // name and its default.
            EXPECT_NE(line.find("(default " + row.shownDefault() + ")"), std::string::npos) << line;
        }
    }
}

// Like --help, a request that is answered without a job and still succeeds.
TEST(CommandLine, VersionIsTheProjects) {
    const CommandLineResult r = Read({"--version"});
    EXPECT_FALSE(r.job);
    EXPECT_EQ(r.exitCode, 0);
    // The expected number comes from the generated header, so a new version needs no change here;
    // the wording and the newline at the end are fixed.
    EXPECT_EQ(r.out, "fractal-render " + std::string(kProjectVersion) + "\n");
    EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace fractal
