// SPDX-License-Identifier: GPL-3.0-or-later
// The views the window shares with fractal-render, as command texts and as
// the requests picture files record.
#include "ui/shared_view.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <thread>

#include "engine/failure.h"
#include "imagefile/picture_stream.h"
#include "imagefile/request_texts.h"

namespace fractal::ui::testing {
namespace {

// Compares the 10 bytes that hold an x87 extended value; the rest of a long double is padding with
// no defined content. Unlike ==, this tells -0 from 0, which a copied command has to preserve.
bool SameBits(Extended a, Extended b) {
    return std::memcmp(&a, &b, 10) == 0;
}

::testing::AssertionResult SameView(const SharedView& a, const SharedView& b) {
    // The presence of the constants is compared before their values, so b.constant is read only
    // when both views have one. Every other member must match exactly, with the bounds compared
    // bit by bit.
    const bool same =
        a.kind == b.kind && SameBits(a.bounds.Xmin, b.bounds.Xmin) &&
        SameBits(a.bounds.Xmax, b.bounds.Xmax) && SameBits(a.bounds.Ymin, b.bounds.Ymin) &&
        SameBits(a.bounds.Ymax, b.bounds.Ymax) && a.size == b.size &&
        a.MaxIterations == b.MaxIterations && a.factors.RedFactor == b.factors.RedFactor &&
        a.factors.GreenFactor == b.factors.GreenFactor &&
        a.factors.BlueFactor == b.factors.BlueFactor &&
        a.constant.has_value() == b.constant.has_value() &&
        (!a.constant ||
         (SameBits(a.constant->Re, b.constant->Re) && SameBits(a.constant->Im, b.constant->Im)));
    if (same) {
        return ::testing::AssertionSuccess();
    }
    // Prints both views as commands, which shows at once which option differs.
    return ::testing::AssertionFailure() << RenderCommandText(a) << "\n  against\n"
                                         << RenderCommandText(b);
}

// Returns an empty string when the command is accepted, so a case that expects a message fails
// visibly. Exceptions other than Failure pass through and fail the test.
std::string FailureOf(std::string_view command) {
    try {
        ViewOfRenderCommand(command);
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "";
}

// The first text spells out every default of a SharedView. The second holds values that are easily
// lost in printing, and without a constant the --c option is left out altogether.
TEST(RenderCommandText, TheStartViewAsFractalRenderTakesIt) {
    EXPECT_EQ(RenderCommandText(SharedView{}),
              "fractal-render --kind mandelbrot --view -2.3 0.7 -1.5 1.5 --size 300 "
              "--iterations 300 --factors 10 5 1 --c -0.5 0.6");
    SharedView deep;
    deep.kind = FractalKind::Julia2;
    // Each bound tests one rule of the number format: the sign of a negative zero is kept, 2/3
    // gets the 19 digits it needs to read back exactly, and the smallest denormal, about
    // 3.6e-4951, shrinks to the single digit 4 because that already identifies it.
    deep.bounds = {-0.0L, 2.0L / 3, std::numeric_limits<Extended>::denorm_min(), 1e-300L};
    deep.constant.reset();
    deep.factors = {-1, 256, 2147483647};
    EXPECT_EQ(RenderCommandText(deep),
              "fractal-render --kind julia2 --view -0 0.6666666666666666667 4e-4951 1e-300 "
              "--size 300 --iterations 300 --factors -1 256 2147483647");
}

// Text and view must be exact inverses, so that a pasted command renders the same pixels as the
// window it was copied from. The values sit at the ends of the ranges: the largest and smallest
// magnitudes, negative zero, negative caps and factors, and fractions without a finite binary
// form.
TEST(ViewOfRenderCommand, ReadsBackEveryBitOfWhatIsCopied) {
    SharedView extreme;
    extreme.kind = FractalKind::Julia;
    extreme.bounds = {-std::numeric_limits<Extended>::max(), -0.0L,
                      std::numeric_limits<Extended>::denorm_min(), 0.1L};
    extreme.size = 16384;
    extreme.MaxIterations = -5;
    extreme.factors = {-7, 0, 2147483647};
    extreme.constant = PlanePoint{1.0L / 3, -std::numeric_limits<Extended>::min()};
    EXPECT_TRUE(SameView(ViewOfRenderCommand(RenderCommandText(extreme)), extreme));
    SharedView noConstant;
    // The one case that does not come back as it went in: a view without a constant is written
    // without --c, and reading that gives the default constant, which a fresh SharedView also
    // holds.
    noConstant.constant.reset();
    SharedView read = ViewOfRenderCommand(RenderCommandText(noConstant));
    EXPECT_TRUE(SameView(read, SharedView{})) << "fractal-render's own constant";
}

TEST(ViewOfRenderCommand, CommandsAsPeopleWriteThem) {
    SharedView julia;
    julia.kind = FractalKind::Julia;
    julia.bounds = DefaultView(FractalKind::Julia);
    SharedView julia2;
    julia2.kind = FractalKind::Julia2;
    julia2.bounds = DefaultView(FractalKind::Julia2);
    // Julia2 is the one kind here whose expected factors differ from a fresh SharedView's 10 5 1,
    // so a reader that filled in the common defaults would fail.
    julia2.factors = {28, 203, 10};
    SharedView big;
    big.size = 800;
    big.MaxIterations = 1000;
    // Copied from julia2, so it keeps that kind's own view and factors while the size and cap come
    // from the command.
    SharedView big2 = julia2;
    big2.size = 800;
    big2.MaxIterations = 1000;
    SharedView viewed;
    viewed.bounds = {-0.75L, -0.74L, 0.1L, 0.11L};
    // The commands show what a reader must cope with when text comes from a shell: a program path,
    // both kinds of quotes, a backslash before a line end, "--option=value" and short options.
    // Options without a meaning for the view are skipped together with their values, so "0 100"
    // after --rows is not taken for stray words.
    const struct {
        const char* why;
        const char* command;
        SharedView expected;
    } cases[] = {
        {"the program alone renders its defaults", "fractal-render", SharedView{}},
        {"a kind without --view takes its own view", "fractal-render --kind julia", julia},
        {"julia2 without --factors takes its own colours too", "fractal-render --kind julia2",
         julia2},
        {"--width and --height when equal, other options passed over with their values",
         "fractal-render --width 800 --height 800 --iterations 1000 --out big.png --threads 4 "
         "--quiet --rows 0 100",
         big},
        {"a path, quotes, a continued line and --option=value",
         "/usr/bin/fractal-render --view '-0.75' \"-0.74\" \\\n 0.1 0.11 --iterations=300\n",
         viewed},
        {"fractal-render's short forms of the kind, the size and the cap",
         "fractal-render -k julia2 -s 800 -i 1000 -o big.png -T 4 -q", big2},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(SameView(ViewOfRenderCommand(c.command), c.expected)) << c.why;
    }
}

// Each text has one fault, and the message must name the option or word concerned. A following
// option ends the list of values, so "--c 0.5 --size 300" counts one value, while "-2,3" is taken
// as a value and refused for its comma. With --width 400 alone, the height stays at its default of
// 300, which makes the picture 400 x 300 and not square. Size 20000 is refused, while the round
// trip above accepts 16384.
TEST(ViewOfRenderCommand, ATextThatIsNoSuchCommandSaysWhatIsWrong) {
    const struct {
        const char* command;
        const char* message;
    } cases[] = {
        {"", "Текст не начинается со слова fractal-render"},
        {"fractal --kind julia", "Текст не начинается со слова fractal-render"},
        {"fractal-render --view -1 1 1", "--view: нужно значений: 4"},
        {"fractal-render --c 0.5 --size 300", "--c: нужно значений: 2"},
        {"fractal-render --kind", "--kind: нужно значений: 1"},
        {"fractal-render --kind newton", "--kind: 'newton' — не mandelbrot, julia или julia2"},
        {"fractal-render --view -2,3 0,7 -1,5 1,5",
         "--view: '-2,3' is not a valid floating point value"},
        {"fractal-render --iterations 1e3", "--iterations: '1e3' is not a valid integer value"},
        {"fractal-render --width 400 --height 300",
         "Окно показывает только квадратные рисунки, а этот 400 × 300"},
        {"fractal-render --width 400",
         "Окно показывает только квадратные рисунки, а этот 400 × 300"},
        {"fractal-render --size 0", "Окно не может показать рисунок 0 × 0"},
        {"fractal-render --size 20000", "Окно не может показать рисунок 20000 × 20000"},
        {"fractal-render julia", "Лишнее слово в команде: 'julia'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FailureOf(c.command), c.message) << c.command;
    }
}

// A word of megabytes in a pasted text is quoted by its start only: the
// box of the whole would hold the window while it lays it out.
TEST(ViewOfRenderCommand, AMessageQuotesALongWordByItsStart) {
    // 10 << 20 is 10 485 760 bytes, so quoting the word whole would make a message of ten
    // megabytes.
    const std::string huge(10 << 20, '7');
    const std::string start(64, '7');
    // 63 letters and a two-byte one across the cut: the cut falls before it.
    const std::string cyrillic = std::string(63, 'a') + "жжж";
    // The limit is 64 bytes. In the bound case the letter x takes one of them, so 63 sevens follow
    // it. The last case sits exactly on the limit and must appear without the ellipsis, which
    // marks only text that was really cut.
    const struct {
        std::string command;
        std::string message;
        const char* why;
    } cases[] = {
        {"fractal-render " + huge, "Лишнее слово в команде: '" + start + "…'", "a stray word"},
        {"fractal-render --kind " + huge,
         "--kind: '" + start + "…' — не mandelbrot, julia или julia2", "a kind"},
        {"fractal-render --size " + huge, "--size: '" + start + "…' is not a valid integer value",
         "an integer"},
        {"fractal-render --view 0 1 2 x" + huge,
         "--view: 'x" + start.substr(1) + "…' is not a valid floating point value", "a bound"},
        {"fractal-render --kind " + cyrillic,
         "--kind: '" + std::string(63, 'a') + "…' — не mandelbrot, julia или julia2",
         "never half a character"},
        {"fractal-render --kind " + start,
         "--kind: '" + start + "' — не mandelbrot, julia или julia2", "64 bytes are shown whole"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FailureOf(c.command), c.message) << c.why;
    }
}

// Writes small PNG files with chosen texts, so each test decides what request a picture records,
// if any. The files disappear with dir.
class RecordedViewTest : public ::testing::Test {
  protected:
    // A 2 x 2 PNG file that carries `texts`.
    std::string Picture(const char* name, const std::vector<PictureText>& texts, int32_t width = 2,
                        int32_t height = 2) {
        // Returns the path as a std::string because ViewRecordedIn and the expected messages both
        // use it in that form.
        std::string path = dir.filePath(name).toStdString();
        PictureFile file(path, PictureFormat::Png, width, height, texts);
        file.WriteRows(
            {width, height, std::vector<uint8_t>(static_cast<size_t>(width * height) * 3, 0)});
        file.Commit();
        return path;
    }

    // The size given here goes only into the recorded request; a caller that wants a matching file
    // passes the same numbers to Picture. The bound 1/3 has no finite decimal form, so it comes
    // back unchanged only if the texts carry enough digits.
    static RecordedRequest Recorded(int32_t width, int32_t height) {
        RecordedRequest recorded;
        recorded.request = DefaultRequest(FractalKind::Julia2, width, height, 700);
        recorded.request.factors = {1, 2, 3};
        recorded.bounds = {-1, 0.5L, 1.0L / 3, 0.75L};
        recorded.software = "fractal-render 0.1.0";
        return recorded;
    }

    QTemporaryDir dir;
};

TEST_F(RecordedViewTest, APictureGivesTheRequestItRecords) {
    const SharedView view = ViewRecordedIn(Picture("a.png", RequestTexts(Recorded(2, 2))));
    // The members not set below keep their defaults, including the constant. SameView compares
    // that too, so a julia2 picture must yield the default constant and not an empty one.
    SharedView expected;
    expected.kind = FractalKind::Julia2;
    expected.bounds = {-1, 0.5L, 1.0L / 3, 0.75L};
    expected.size = 2;
    expected.MaxIterations = 700;
    expected.factors = {1, 2, 3};
    EXPECT_TRUE(SameView(view, expected));
}

TEST_F(RecordedViewTest, APictureWithoutARequestOrNotSquareIsNamed) {
    const std::string plain = Picture("plain.png", {});
    // The picture and its request agree on 3 x 2, so the refusal is due to the shape alone and not
    // to a mismatch between the two.
    const std::string wide = Picture("wide.png", RequestTexts(Recorded(3, 2)), 3, 2);
    const std::string missing = dir.filePath("none.png").toStdString();
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {plain, "Рисунок " + plain +
                    " не хранит запроса, по которому он сделан (fractal-kind: the text is "
                    "missing)"},
        {wide, "Окно показывает только квадратные рисунки, а этот 3 × 2"},
        // The system's reason, in the language of the suite's locale.
        {missing, "Не удаётся прочитать рисунок " + missing +
                      ": cannot be opened: " + std::strerror(ENOENT)},
    };
    for (const auto& c : cases) {
        try {
            ViewRecordedIn(c.path);
            // Reached only when the call returns normally; without it, a picture accepted by
            // mistake would pass unnoticed.
            ADD_FAILURE() << c.path << ": no failure";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.what(), c.message);
        }
    }
}

// Something with a picture's name that is no file is refused before it is
// opened: opening a named pipe would wait, with the window, for a writer.
TEST_F(RecordedViewTest, APipeOrAFolderIsNoPicture) {
    const std::string pipe = dir.filePath("pipe.png").toStdString();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string folder = dir.filePath("folder.png").toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    // Should the pipe be opened after all, a writer that comes and goes
    // after a while lets the test fail instead of hanging.
    std::atomic<bool> done = false;
    // From here to the join below, use no ASSERT: it would return early and destroy a thread that
    // is still joinable, which ends the whole program.
    std::thread unblock([&] {
        // Five seconds is deliberately longer than the four allowed below. If the pipe were
        // opened, the call would return only after this thread came by, and the time check would
        // then fail.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // With O_NONBLOCK, opening a pipe for writing fails at once when nobody reads it, so this
        // thread cannot hang in turn. If a reader is waiting, the open succeeds and releases it,
        // and closing gives it the end of the file.
        const int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            close(fd);
        }
    });
    const struct {
        std::string path;
        const char* why;
    } cases[] = {
        {pipe, "a named pipe would wait for a writer"},
        {folder, "a folder holds no picture"},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        try {
            ViewRecordedIn(c.path);
            ADD_FAILURE() << c.why << ": no failure";
        } catch (const Failure& failure) {
            // The same message is expected for both, since the check asks whether the path is a
            // regular file and not what else it might be.
            EXPECT_EQ(failure.what(), "Не удаётся прочитать рисунок " + c.path + ": это не файл")
                << c.why;
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << c.why;
    }
    // Must come before the join, or the thread would sit out its five seconds. Once it is set, the
    // thread ends within about one pause of 20 ms.
    done = true;
    unblock.join();
}

}  // namespace
}  // namespace fractal::ui::testing
