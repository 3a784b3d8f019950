// SPDX-License-Identifier: GPL-3.0-or-later
// Renders that last: progress on screen, Esc and close cancel, input dropped.
#include <QClipboard>
#include <QRegularExpression>
#include <QWheelEvent>
#include <charconv>
#include <chrono>
#include <string>

#include "tests/ui/window_fixture.h"

namespace fractal::ui::testing {
namespace {

using Clock = std::chrono::steady_clock;

class LongRenderTest : public WindowTest {
  protected:
    // Renders the start values, so that a picture and a time are on show.
    void SetUp() override {
        WindowTest::SetUp();
        Click(form->Button2);
        shownBefore = form->Image1->Picture();
        labelBefore = form->Label10->text();
        ASSERT_FALSE(shownBefore.isNull());
    }

    bool ProgressShown() const { return form->Label10->text() != labelBefore; }

    // One notch towards the user over the middle of `widget`, through the
    // window as the window system delivers it.
    void TurnWheel(QWidget* widget) {
        const QPoint centre = widget->rect().center();
        const QPoint inWindow = widget->mapTo(form.get(), centre);
        QWheelEvent wheel(inWindow, widget->mapToGlobal(centre), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(form->windowHandle(), &wheel);
    }

    size_t HandlersRun() const { return handlers.size(); }

    // The nearest extended value, whatever the locale.
    static Extended Value(const std::string& text) {
        Extended value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    }

    // Types the view from xmin to xmax (in the C locale's form) over rows 0
    // to 0.0003 above the real axis, asks for the endless cap, and returns
    // the picture that view renders, unwatched.
    PixelGrid TypeSlowView(const std::string& xmin, const std::string& xmax) {
        const auto typed = [](const std::string& text) {
            return Local(QString::fromStdString(text).replace(u'.', u','));
        };
        Retype(form->Edit1, typed(xmin));
        Retype(form->Edit2, typed(xmax));
        Retype(form->Edit4, "0");
        Retype(form->Edit3, typed("0.0003"));
        AskForAnEndlessRender();
        RenderRequest request = StartRequest(FractalKind::Mandelbrot);
        request.view = MappingOf({Value(xmin), Value(xmax), 0, 0.0003L});
        request.MaxIterations = 2147483647;
        return RenderSweep(request);
    }

    QImage shownBefore;
    QString labelBefore;
};

TEST_F(LongRenderTest, EscRestoresThePictureAndTheTimeWithNoBox) {
    AskForAnEndlessRender();
    bool overlaid = false;
    ASSERT_TRUE(ClickWhileRendering(form->Button2, [&] {
        if (!ProgressShown()) {
            return false;
        }
        overlaid = form->Image1->Overlay() != nullptr;
        QTest::keyClick(form->Image1, Qt::Key_Escape);
        return true;
    }));
    EXPECT_TRUE(overlaid);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(form->Image1->Picture(), shownBefore);
    EXPECT_EQ(form->Image1->Overlay(), nullptr);
    EXPECT_EQ(form->Label10->text(), labelBefore);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Фрактал"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The next render works as ever.
    form->ComboBox1->setEditText("300");
    Click(form->Button3);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(ShowsGrid(form->Image1->Picture(), RenderSweep(StartRequest(FractalKind::Julia))));
}

TEST_F(LongRenderTest, ClicksAndTypingDuringARenderChangeNothing) {
    AskForAnEndlessRender();
    const size_t handlersBefore = HandlersRun();
    const QString xmin = form->Edit1->text();
    const int red = form->TrackBar1->value();
    ASSERT_TRUE(ClickWhileRendering(form->Button2, [&] {
        if (!ProgressShown()) {
            return false;
        }
        Click(form->Button3);       // another render, now or later
        Click(form->RadioButton2);  // would load the Julia view
        Click(form->SpeedButton1);
        Retype(form->Edit1, "5");
        form->TrackBar1->setFocus();
        QTest::keyClick(form->TrackBar1, Qt::Key_PageUp);
        QTest::keyClick(form->Edit1, Qt::Key_Left, Qt::AltModifier);  // back in the history
        QGuiApplication::clipboard()->setText("fractal-render --kind julia");
        QTest::keyClick(form->Edit1, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::mousePress(form->Image1, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QTest::mouseMove(form->Image1, QPoint(100, 120));
        QTest::mouseRelease(form->Image1, Qt::LeftButton, Qt::NoModifier, QPoint(100, 120));
        TurnWheel(form->ComboBox1);  // would pick the list's first cap
        TurnWheel(form->Image1);     // would zoom and render
        QTest::keyClick(form.get(), Qt::Key_Escape);
        return true;
    }));
    QApplication::processEvents();
    ASSERT_EQ(HandlersRun(), handlersBefore + 1);
    EXPECT_EQ(handlers.back(), "Button2Click");
    EXPECT_EQ(form->ComboBox1->currentText(), QStringLiteral("2147483647"));
    EXPECT_EQ(form->Edit1->text(), xmin);
    EXPECT_EQ(form->TrackBar1->value(), red);
    EXPECT_EQ(form->Image1->Picture(), shownBefore);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LongRenderTest, CloseDuringARenderEndsItPromptlyAndClosesTheWindow) {
    AskForAnEndlessRender();
    Clock::time_point closed;
    ASSERT_TRUE(ClickWhileRendering(form->Button2, [&] {
        if (!ProgressShown()) {
            return false;
        }
        closed = Clock::now();
        form->close();
        return true;
    }));
    EXPECT_LT(Clock::now() - closed, std::chrono::seconds(2));  // an endless render, stopped
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    QApplication::processEvents();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(LongRenderTest, FinishedColumnsShowOverThePictureThenTheWholeRender) {
    // Only the top-left pixel is slow: c = 1/4 + 1e-15 lies just outside
    // the set's cusp and escapes after about 10^8 passes (near a second);
    // the rest of the first column is inside and repeats soon, the other
    // columns, right of the cusp and closer to the axis than the set's
    // edge, escape within a few dozen passes. So while it runs, every column
    // but the first is done and the first still shows the previous picture.
    const PixelGrid unwatched = TypeSlowView("0.250000000000001", "3.25");
    const QPoint newPixels[] = {{1, 0}, {150, 150}, {299, 299}};
    for (const QPoint p : newPixels) {
        ASSERT_NE(shownBefore.pixel(p), BitmapColour(unwatched.At(p.x(), p.y()))) << p.x();
    }
    ASSERT_NE(shownBefore.pixel(0, 0), BitmapColour(unwatched.At(0, 0)));

    bool sawColumnsOverThePicture = false;
    std::vector<QString> times;
    ClickWhileRendering(form->Button2, [&] {
        if (!ProgressShown()) {
            return false;
        }
        times.push_back(form->Label10->text());
        const QImage shown = form->Image1->grab().toImage();
        bool newColumns = shown.pixel(0, 0) == shownBefore.pixel(0, 0);
        for (const QPoint p : newPixels) {
            newColumns = newColumns && shown.pixel(p) == BitmapColour(unwatched.At(p.x(), p.y()));
        }
        sawColumnsOverThePicture = sawColumnsOverThePicture || newColumns;
        return false;  // watch until the end
    });
    EXPECT_TRUE(sawColumnsOverThePicture);
    ASSERT_GE(times.size(), 2u);
    EXPECT_NE(times.front(), times.back()) << "the time runs";
    for (size_t i = 1; i < times.size(); ++i) {
        EXPECT_LE(times[i - 1].toUInt(), times[i].toUInt());
    }
    EXPECT_TRUE(ShowsGrid(form->Image1->Picture(), unwatched));
    EXPECT_EQ(form->Image1->Overlay(), nullptr);
    EXPECT_TRUE(QRegularExpression("^[0-9]+$").match(form->Label10->text()).hasMatch());
    EXPECT_GE(form->Label10->text().toUInt(), times.back().toUInt());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LongRenderTest, TheWholeViewShowsEarlyAndTheTitleTellsTheShareDone) {
    // As above, but the slow pixel is row 0 of column 5, which the sweep
    // takes in its last pass: columns 0 to 4 lie inside the set and repeat
    // soon, the others escape within a few dozen passes. So while it runs,
    // 299 of the 300 columns are done and column 5 shows column 4.
    const PixelGrid unwatched = TypeSlowView("0.200000000000001", "3.200000000000001");

    bool sawTheCoarseWhole = false;
    QStringList titles;
    ClickWhileRendering(form->Button2, [&] {
        titles.push_back(form->windowTitle());
        if (form->windowTitle() != QStringLiteral("99 % — Фрактал") || sawTheCoarseWhole) {
            return false;
        }
        const QImage shown = form->Image1->grab().toImage();
        bool whole = true;
        for (int r = 0; r < 299; ++r) {
            for (int c = 0; c < 299; ++c) {
                const int source = c == 5 ? 4 : c;
                whole = whole && shown.pixel(c, r) == BitmapColour(unwatched.At(source, r));
            }
        }
        sawTheCoarseWhole = whole;
        return false;  // watch until the end
    });
    EXPECT_TRUE(sawTheCoarseWhole) << titles.join(" | ").toStdString();
    // 100 % too: the last column can be done a moment before the sweep ends.
    for (const QString& title : titles) {
        EXPECT_TRUE(
            QRegularExpression("^(Фрактал|[0-9]{1,3} % — Фрактал)$").match(title).hasMatch())
            << title.toStdString();
    }
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Фрактал"));
    EXPECT_TRUE(ShowsGrid(form->Image1->Picture(), unwatched));
}

}  // namespace
}  // namespace fractal::ui::testing
