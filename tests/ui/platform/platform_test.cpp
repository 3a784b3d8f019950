// SPDX-License-Identifier: GPL-3.0-or-later
// The small platform stand-ins, each on its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <stdexcept>
#include <vector>

#include "ui/platform/busy_cursor.h"
#include "ui/platform/tick_counter.h"
#include "ui/platform/wheel_notches.h"
#include "ui/platform/window_placement.h"

namespace fractal::ui::testing {
namespace {

// Covers the three ways the cursor goes back: an explicit Restore, the end of the scope after a
// Restore, and an exception.
TEST(BusyCursor, HourglassUntilRestoredOrDestroyed) {
    {
        BusyCursor busy;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        busy.Restore();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        busy.Restore();  // a second restore must not pop someone else's cursor
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    try {
        BusyCursor busy;
        // Unwinding destroys the guard before the catch body starts, so the cursor is already back
        // when it is checked there.
        throw std::runtime_error("failure");
    } catch (const std::runtime_error&) {
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST(WindowPlacement, CentredOnTheScreenButNeverBeforeItsEdge) {
    struct Case {
        QSize screen;
        QPoint corner;
        const char* why;
    };
    const QSize window(839, 732);
    // Each corner coordinate is half the spare room on its axis, but at least 0. For 1920 x 1080
    // that is (1920 - 839) / 2 = 540 and (1080 - 732) / 2 = 174. For 800 x 800 the width is 39
    // short, which gives 0, while the height still yields 68 / 2 = 34.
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
    // The earlier reading comes first. From 4294967290 it takes 6 ticks to wrap to 0 and 5 more to
    // reach 5, hence 11.
    EXPECT_EQ(ElapsedTicks(4294967290u, 5u), 11u);
    EXPECT_EQ(ElapsedTicks(100u, 100u), 0u);
    EXPECT_EQ(ElapsedTicks(0u, 4294967295u), 4294967295u);
    const uint32_t a = SteadyTickCount();
    const uint32_t b = SteadyTickCount();
    // A second reading lower than the first would wrap to a huge difference, so this one bound
    // also catches a counter that runs backwards.
    EXPECT_LT(ElapsedTicks(a, b), 1000u) << "the counter only grows";
}

TEST(WheelNotches, FractionsOfANotchAddUp) {
    struct Case {
        const char* why;
        std::vector<int> turns;  // eighths of a degree, as Qt reports them
        std::vector<int> notches;
    };
    // A notch is 120 units, and what is left over carries into the next turn. In the touchpad row
    // the sums are 40, 80, 110 and 120, so the fourth step gives the notch and the fifth starts
    // again from 0. Towards the user, -60 and -70 make -130: one notch back with -10 kept, which
    // -110 then completes.
    const Case cases[] = {
        {"a wheel's notches, away and back", {120, 120, -120}, {1, 1, -1}},
        {"two notches in one turn", {240, -360}, {2, -3}},
        {"a touchpad's small steps", {40, 40, 30, 10, 40}, {0, 0, 0, 1, 0}},
        {"a step back takes from the rest", {100, -30, 50}, {0, 0, 1}},
        {"towards the user alike", {-60, -70, -110}, {0, -1, -1}},
        {"nothing turned", {0}, {0}},
    };
    for (const Case& c : cases) {
        // A new counter for each row, so no remainder leaks from one case into the next.
        WheelNotches wheel;
        std::vector<int> got;
        for (const int turn : c.turns) {
            got.push_back(wheel.Add(turn));
        }
        EXPECT_EQ(got, c.notches) << c.why;
    }
}

}  // namespace
}  // namespace fractal::ui::testing
