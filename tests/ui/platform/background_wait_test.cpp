// SPDX-License-Identifier: GPL-3.0-or-later
// The wait of a long render, alone: painted, deaf to input but Esc and close.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "ui/platform/background_wait.h"

namespace fractal::ui {
namespace {

// Counts the paints of the widget it watches.
class PaintCounter : public QObject {
  public:
    // Only ever grows, so a test detects a repaint by comparing two readings.
    int paints = 0;

  protected:
    // Sees each event before the widget does. Returning false passes it on, so the widget still
    // paints itself while being counted.
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

// A shown window with a button and a text field, plus the two halves of a stoppable job:
// WorkUntilStopped polls the flag that Stop sets. The tests send input from the tick callback,
// which is the third argument of Run and is called while the work is still going.
class BackgroundWaitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        // The window is the parent and deletes its children, so the fixture keeps plain pointers
        // and frees nothing.
        button = new QPushButton("press", &window);
        field = new QLineEdit("before", &window);
        layout->addWidget(button);
        layout->addWidget(field);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window.show();
        // A fatal failure here makes gtest skip the test body, so no test sends input to a window
        // that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Work that runs until it is asked to stop (or, should that never
    // happen, for ten seconds).
    std::function<void()> WorkUntilStopped() {
        // Runs off the GUI thread, so it touches no widget, only the atomic flag. With the time
        // limit a missed stop shows up as a failed expectation instead of a hang.
        return [this] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!stopped && std::chrono::steady_clock::now() < end) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        };
    }

    std::function<void()> Stop() {
        return [this] { stopped = true; };
    }

    QWidget window;
    QPushButton* button = nullptr;
    QLineEdit* field = nullptr;
    int clicks = 0;
    // Atomic because the work reads it on its own thread while the tests and Stop set it.
    std::atomic<bool> stopped{false};
};

TEST_F(BackgroundWaitTest, InputIsDroppedAndEscStops) {
    BackgroundWait wait(&window);
    int ticks = 0;
    wait.Run(WorkUntilStopped(), Stop(), [&] {
        // Input is sent on the first tick only. The click, the space and the typing come before
        // Esc, while the wait is still on, so all of them should be dropped.
        if (++ticks == 1) {
            QTest::mouseClick(button, Qt::LeftButton);
            QTest::keyClick(button, Qt::Key_Space);
            field->setFocus();
            QTest::keyClicks(field, "typed");
            QTest::keyClick(field, Qt::Key_Escape);
        }
    });
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(wait.StopAsked());
    EXPECT_FALSE(wait.Closing());
    EXPECT_EQ(ticks, 1) << "stopped at the first Esc";
    // Delivers whatever is still queued. Input that had only been postponed would raise the click
    // count here.
    QApplication::processEvents();
    EXPECT_EQ(clicks, 0) << "dropped, not kept for later";
    EXPECT_EQ(field->text(), QStringLiteral("before"));
    // After the wait, input reaches the window again.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST_F(BackgroundWaitTest, WindowIsPaintedWhileItWaits) {
    PaintCounter counter;
    button->installEventFilter(&counter);
    BackgroundWait wait(&window);
    // Below any real paint count, so it marks that no tick has come yet.
    int paintsAtFirstTick = -1;
    wait.Run(WorkUntilStopped(), Stop(), [&] {
        // The first tick notes the count and changes the button's text, which asks Qt for a
        // repaint. A later tick that sees a higher count ends the work by setting the flag
        // directly, not through the wait, which is why StopAsked stays false.
        if (paintsAtFirstTick < 0) {
            paintsAtFirstTick = counter.paints;
            button->setText("repainted");
        } else if (counter.paints > paintsAtFirstTick) {
            stopped = true;
        }
    });
    EXPECT_GT(counter.paints, paintsAtFirstTick);
    EXPECT_FALSE(wait.StopAsked());
}

TEST_F(BackgroundWaitTest, CloseStopsTheWorkAndClosesAfterTheWait) {
    BackgroundWait wait(&window);
    bool visibleAfterClose = false;
    wait.Run(WorkUntilStopped(), Stop(), [&] {
        window.close();
        visibleAfterClose = window.isVisible();
    });
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(visibleAfterClose) << "held back during the wait";
    EXPECT_TRUE(wait.Closing());
    EXPECT_TRUE(window.isVisible()) << "still open when the handler goes on";
    // The close held back during the wait takes effect only when events are processed again, so a
    // handler can finish its work on a window that is still open.
    QApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(BackgroundWaitTest, FailureOfTheWorkIsRaisedOnTheWaitingThread) {
    BackgroundWait wait(&window);
    std::thread::id workThread;
    // The exception leaves the work's thread and comes out of Run on the caller's, where an
    // ordinary catch can handle it. A failure does not count as a request to stop.
    EXPECT_THROW(wait.Run(
                     [&] {
                         workThread = std::this_thread::get_id();
                         throw std::runtime_error("failed");
                     },
                     Stop(), [] {}),
                 std::runtime_error);
    EXPECT_NE(workThread, std::this_thread::get_id());
    EXPECT_FALSE(wait.StopAsked());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1) << "input is back after a failure too";
}

}  // namespace
}  // namespace fractal::ui
