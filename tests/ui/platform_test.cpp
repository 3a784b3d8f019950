// SPDX-License-Identifier: GPL-3.0-or-later
// The small platform stand-ins, each on its own.
#include <QCoreApplication>

#include "engine/failure.h"
#include "tests/ui/window_fixture.h"
#include "ui/platform/busy_cursor.h"
#include "ui/platform/grid_image.h"
#include "ui/platform/speed_button_glyph.h"
#include "ui/platform/tick_counter.h"
#include "ui/platform/window_placement.h"

namespace fractal::ui::testing {
namespace {

// Catches message boxes in a list instead of showing them, so the tests can check text, kind and
// caption without anyone closing a box.
class MessageRecorder : public ::testing::Test {
  protected:
    void SetUp() override {
        SetMessageSink([this](const BoxMessage& m) { shown.push_back(m); });
    }
    // The sink set above captures this fixture, so it has to be replaced before the fixture is
    // destroyed, or a later message would write into a dead object.
    void TearDown() override { SetMessageSink({}); }
    std::vector<BoxMessage> shown;
};

TEST_F(MessageRecorder, FailureTextGetsAFullStopUnlessItEndsLowerThanOne) {
    // The code of the last character decides. '/' is 47, just above '.' at 46, and gets a full
    // stop, as letters do; ',' at 44, the quote at 39 and the blank at 32 do not. An empty message
    // stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"Floating point overflow", "Floating point overflow."},
        {"Cannot create file fractal.jpg", "Cannot create file fractal.jpg."},
        {"ends in a full stop.", "ends in a full stop."},
        {"ends in a comma,", "ends in a comma,"},    // ',' sorts below '.'
        {"ends in a blank ", "ends in a blank "},    //
        {"ends in a slash/", "ends in a slash/."},   // '/' sorts above '.'
        {"ends in a quote '", "ends in a quote '"},  //
        {"", ""},
    };
    for (const auto& [message, text] : cases) {
        // Emptied for each case, so the size check below counts this case's message alone.
        shown.clear();
        ReportFailure(QString::fromUtf8(message));
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, QString::fromUtf8(text)) << message;
        EXPECT_EQ(shown[0].kind, BoxKind::Error);
        EXPECT_EQ(shown[0].caption, ApplicationTitle());
    }
}

TEST_F(MessageRecorder, TitleIsTheProgramNameUpToItsFirstDot) {
    // This binary is ui_tests: "Ui_tests" would be wrong, the first letter stays.
    EXPECT_EQ(ApplicationTitle(), QStringLiteral("ui_tests"));
}

// The calls follow one another with no try block here, so each exception has to end inside
// RunHandler, or the test would stop at the first.
TEST_F(MessageRecorder, HandlerGuardTurnsEveryExceptionIntoTheErrorBox) {
    RunHandler("conversion", [] { throw InvalidIntegerText("x"); });
    RunHandler("memory", [] { throw std::bad_alloc(); });
    // An int is not derived from std::exception, so only a catch-all handler can turn it into a
    // box.
    RunHandler("other", [] { throw 42; });
    bool ran = false;
    RunHandler("fine", [&] { ran = true; });
    // Four handlers ran but only three boxes are expected: one that returns normally shows
    // nothing.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, QStringLiteral("'x' is not a valid integer value."));
    EXPECT_EQ(shown[1].text, QStringLiteral("Out of memory."));
    EXPECT_EQ(shown[2].text, QStringLiteral("Unknown failure."));
    EXPECT_TRUE(ran);
}

TEST_F(MessageRecorder, InformationBoxCaption) {
    // The Cyrillic text must come through unchanged, with no full stop added, unlike a failure's
    // text.
    ShowInformation(QStringLiteral("Укажите имя файла"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, BoxKind::Information);
    // A fixed caption, where the error box carries the application's title.
    EXPECT_EQ(shown[0].caption, QStringLiteral("Information"));
    EXPECT_EQ(shown[0].text, QStringLiteral("Укажите имя файла"));
}

TEST(BusyCursor, HourglassUntilRestoredOrDestroyed) {
    {
        BusyCursor busy;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // Restores early, inside the scope, so the destructor that follows finds its cursor
        // already given back.
        busy.Restore();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        busy.Restore();  // a second restore must not pop someone else's cursor
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    try {
        BusyCursor busy;
        throw std::runtime_error("failure");
    } catch (const std::runtime_error&) {
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// The spare room is halved on each axis separately, and a negative result becomes 0, so the top
// left corner of the window stays visible even when the window is larger than the screen.
TEST(WindowPlacement, CentredOnTheScreenButNeverBeforeItsEdge) {
    struct Case {
        QSize screen;
        QPoint corner;
        const char* why;
    };
    const QSize window(839, 732);
    const Case cases[] = {
        {{1920, 1080}, {540, 174}, "an ordinary screen"},
        {{1024, 768}, {92, 18}, "a small screen"},
        {{841, 734}, {1, 1}, "one pixel to spare on each side"},
        {{840, 733}, {0, 0}, "integer division drops the odd pixel"},
        {{839, 732}, {0, 0}, "exactly the window"},
        {{800, 800}, {0, 34}, "too narrow: the left edge stays on the screen"},
        {{640, 480}, {0, 0}, "too small both ways"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CentredOnScreen(c.screen, window), c.corner) << c.why;
    }
}

TEST(TickCounter, DifferenceWrapsAt32Bits) {
    EXPECT_EQ(ElapsedTicks(4294967290u, 5u), 11u);
    EXPECT_EQ(ElapsedTicks(100u, 100u), 0u);
    // The longest span that can be told apart: one tick more would wrap round to 0.
    EXPECT_EQ(ElapsedTicks(0u, 4294967295u), 4294967295u);
    const uint32_t a = SteadyTickCount();
    const uint32_t b = SteadyTickCount();
    EXPECT_LT(ElapsedTicks(a, b), 1000u) << "the counter only grows";
}

// Cells lie row after row, so column c of row r is cell r * width + c. The cell 0x123456 has index
// 4, which is row 1, column 1 at width 3. Its lowest byte is red, so it becomes red 0x56, green
// 0x34 and blue 0x12.
TEST(GridImage, CellsBecomePixelsAtTheirColumnAndRow) {
    PixelGrid grid;
    grid.width = 3;
    grid.height = 2;
    // 0x00BBGGRR: pure red, pure green, pure blue, then mixed.
    grid.cells = {0x0000FF, 0x00FF00, 0xFF0000, 0x000000, 0x123456, 0xFFFFFF};
    // Made with the grid's own width and height, so every cell has a pixel to go to.
    QImage bitmap = CreateBitmap(3, 2);
    WriteGridInto(grid, bitmap);
    EXPECT_EQ(bitmap.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(bitmap.pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(bitmap.pixel(2, 0), qRgb(0, 0, 255));
    EXPECT_EQ(bitmap.pixel(0, 1), qRgb(0, 0, 0));
    EXPECT_EQ(bitmap.pixel(1, 1), qRgb(0x56, 0x34, 0x12));
    EXPECT_EQ(bitmap.pixel(2, 1), qRgb(255, 255, 255));
}

// Two different outcomes: a size of zero or less gives a null image without an exception, while a
// size too large to be had throws Failure. Callers have to be ready for both.
TEST(GridImage, BitmapsThatCannotBeHad) {
    EXPECT_TRUE(CreateBitmap(0, 10).isNull());
    EXPECT_TRUE(CreateBitmap(-5, -5).isNull());
    // The first two products do not fit a 32-bit int, so a size worked out in int would overflow.
    // The last is 268,468,225 pixels, just above 2 to the power 28.
    for (const auto& [w, h] :
         {std::pair{100000, 100000}, {2147483647, 2147483647}, {16385, 16385}}) {
        try {
            (void)CreateBitmap(w, h);
            // Reached only when no exception came. An exception of another type is not caught
            // below, and gtest reports it as a failure too.
            ADD_FAILURE() << w;
        } catch (const Failure& f) {
            EXPECT_STREQ(f.what(), "Out of system resources");
        }
    }
}

}  // namespace
}  // namespace fractal::ui::testing
