// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPoint>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QSize>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/default_request.h"
#include "engine/render_sweep.h"
#include "ui/form1.h"
#include "ui/messages/handler_guard.h"
#include "ui/messages/message_box.h"
#include "ui/platform/decimal_separator.h"
#include "ui/raster/grid_image.h"
#include "ui/raster/pixel_copy.h"
#include "ui/widgets/bevel_panel.h"
#include "ui/widgets/picture_box.h"

// Readable failure output for texts, cut short for very long ones.
inline void PrintTo(const QString& text, std::ostream* os) {
    const QString shown = text.size() > 80 ? text.left(80) + "..." : text;
    *os << '"' << shown.toStdString() << '"' << " (" << text.size() << " chars)";
}

// Points, sizes and rectangles as a failure message should show them,
// rather than as their bytes.
inline void PrintTo(const QPoint& point, std::ostream* os) {
    *os << "(" << point.x() << ", " << point.y() << ")";
}

inline void PrintTo(const QSize& size, std::ostream* os) {
    *os << size.width() << "x" << size.height();
}

inline void PrintTo(const QRect& rect, std::ostream* os) {
    *os << rect.width() << "x" << rect.height() << " at (" << rect.x() << ", " << rect.y() << ")";
}

namespace fractal::ui::testing {

// What the user was shown, and whether the hourglass was still up then.
struct ShownBox {
    BoxMessage message;
    bool hourglassUp;
};

// A real TForm1, shown on the offscreen platform, with message boxes and
// handler calls recorded instead of shown.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetMessageSink([this](const BoxMessage& m) {
            boxes.push_back({m, QApplication::overrideCursor() != nullptr});
        });
        SetHandlerTrace([this](std::string_view name) { handlers.emplace_back(name); });
        form = std::make_unique<TForm1>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    void TearDown() override {
        form.reset();
        SetMessageSink({});
        SetHandlerTrace({});
        SetPixelCopyLimit(-1);
    }

    // The separator the test environment promises (ui_test_main.cpp); the
    // window must use it.
    static QString Separator() { return qEnvironmentVariable("FRACTAL_TEST_SEPARATOR"); }

    // The separator of the locale the tests do not run under.
    static QString OtherSeparator() { return Separator() == "," ? "." : ","; }

    // "-2,3" written with the environment's separator.
    static QString Local(QString text) { return text.replace(u',', Separator()); }

    // Types into a field as a user would: select all, then type.
    static void Retype(QLineEdit* field, const QString& text) {
        field->selectAll();
        const bool ascii =
            std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
        if (text.isEmpty()) {
            QTest::keyClick(field, Qt::Key_Delete);
        } else if (ascii) {
            QTest::keyClicks(field, text);
        } else {
            field->insert(text);  // as one typed edit; key events are ASCII only
        }
    }

    // Radio buttons react only over their mark and text, not their whole width.
    void Click(QAbstractButton* button) {
        const QPoint where = qobject_cast<QRadioButton*>(button) != nullptr
                                 ? QPoint(6, button->height() / 2)
                                 : button->rect().center();
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, where);
    }

    // Clicks `button` and, while its render runs, calls `step` every 20 ms
    // until it returns true; tells whether it did. Should a render never
    // end, Esc ends it after a minute, and the test fails.
    bool ClickWhileRendering(QAbstractButton* button, const std::function<bool()>& step) {
        return WhileRendering([this, button] { Click(button); }, step);
    }

    // The same for a render that `start` begins in any other way.
    bool WhileRendering(const std::function<void()>& start, const std::function<bool()>& step) {
        QTimer timer;
        bool done = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (!done) {
                done = step();
            }
            // Also while `step` still waits for its moment, so that a render
            // that never gets there cannot hang the suite.
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the render did not end";
                timer.stop();
                QTest::keyClick(form.get(), Qt::Key_Escape);
            }
        });
        timer.start(20);
        start();
        return done;
    }

    // A render that would run for minutes: points next to the set's
    // boundary at the largest cap.
    void AskForAnEndlessRender() { form->ComboBox1->setEditText("2147483647"); }

    std::vector<QString> BoxTexts() const {
        std::vector<QString> texts;
        for (const ShownBox& b : boxes) {
            texts.push_back(b.message.text);
        }
        return texts;
    }

    std::unique_ptr<TForm1> form;
    std::vector<ShownBox> boxes;
    std::vector<std::string> handlers;
};

// The request a render of the window's start values should have made: the
// fields hold the Mandelbrot view whichever button renders.
inline RenderRequest StartRequest(FractalKind kind, int size = 300) {
    RenderRequest r = DefaultRequest(kind, size, size);
    r.view = MappingOf(DefaultView(FractalKind::Mandelbrot));
    return r;
}

// Every pixel of `picture` shows its grid cell.
inline ::testing::AssertionResult ShowsGrid(const QImage& picture, const PixelGrid& grid) {
    if (picture.width() != grid.width || picture.height() != grid.height) {
        return ::testing::AssertionFailure()
               << "picture " << picture.width() << "x" << picture.height() << ", grid "
               << grid.width << "x" << grid.height;
    }
    for (int r = 0; r < grid.height; ++r) {
        for (int c = 0; c < grid.width; ++c) {
            if (picture.pixel(c, r) != BitmapColour(grid.At(c, r))) {
                return ::testing::AssertionFailure() << "pixel " << c << ", " << r;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace fractal::ui::testing
