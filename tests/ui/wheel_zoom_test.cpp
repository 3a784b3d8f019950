// SPDX-License-Identifier: GPL-3.0-or-later
// The wheel over the picture zooms about the point under the pointer and
// renders at once.
#include <QWheelEvent>
#include <algorithm>

#include "tests/ui/window_fixture.h"

namespace fractal::ui::testing {
namespace {

class WheelZoomTest : public WindowTest {
  protected:
    // A turn of `eighths` of a degree (120 a notch, positive away from the
    // user) with the pointer at `at` in `target`.
    static void Turn(QWidget* target, QPoint at, int eighths) {
        QWheelEvent event(QPointF(at), QPointF(target->mapToGlobal(at)), QPoint(),
                          QPoint(0, eighths), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(target, &event);
    }

    // Xmin, Xmax, Ymax, Ymin as the fields show them.
    QStringList Bounds() const {
        return {form->Edit1->text(), form->Edit2->text(), form->Edit3->text(), form->Edit4->text()};
    }

    static QStringList Local(const QStringList& texts) {
        QStringList local;
        for (const QString& t : texts) {
            local.push_back(WindowTest::Local(t));
        }
        return local;
    }

    long Zooms() const { return std::count(handlers.begin(), handlers.end(), "WheelZoom"); }
};

TEST_F(WheelZoomTest, NotchesZoomAboutThePointerAndRenderTheLastKind) {
    Click(form->Button3);  // Julia, over the Mandelbrot view the fields hold
    // Each row starts from the view the row before left. The default view
    // maps column and row 150 to (-0.8, 0), and (0, 0) to its corner.
    const struct {
        const char* why;
        QPoint at;
        std::vector<int> turns;
        QStringList bounds;  // Xmin, Xmax, Ymax, Ymin
    } steps[] = {
        {"a notch away halves the view about the middle",
         {150, 150},
         {120},
         {"-1,55", "-0,05", "0,75", "-0,75"}},
        {"a notch towards doubles it about the corner, which stays",
         {0, 0},
         {-120},
         {"-1,55", "1,45", "2,25", "-0,75"}},
        {"a touchpad's half notches make one",
         {75, 225},
         {60, 60},
         {"-1,175", "0,325", "1,875", "0,375"}},
    };
    for (const auto& step : steps) {
        for (const int turn : step.turns) {
            Turn(form->Image1, step.at, turn);
        }
        ASSERT_EQ(Bounds(), Local(step.bounds)) << step.why;
    }
    RenderRequest expected = StartRequest(FractalKind::Julia);
    expected.view = MappingOf({-1.175L, 0.325L, 0.375L, 1.875L});
    EXPECT_TRUE(ShowsGrid(form->Image1->Picture(), RenderSweep(expected)));
    EXPECT_TRUE(boxes.empty());

    // Each zoom was a step of the history.
    form->Edit1->setFocus();
    QTest::keyClick(form->Edit1, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(Bounds(), Local(steps[1].bounds));
}

TEST_F(WheelZoomTest, NothingBeforeARenderOutsideThePictureOrBelowANotch) {
    const QStringList start = Bounds();
    Turn(form->Image1, {150, 150}, 120);
    EXPECT_EQ(Bounds(), start) << "no render yet";
    EXPECT_EQ(form->Label10->text(), QStringLiteral("------------"));

    Click(form->Button2);
    const QImage shown = form->Image1->Picture();
    Turn(form->Image1, {299, 10}, 120);  // the last column, clipped by the frame
    Turn(form->Image1, {10, 10}, 119);   // short of a notch
    EXPECT_EQ(Bounds(), start);
    EXPECT_EQ(form->Image1->Picture(), shown);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WheelZoomTest, ATurnDuringARenderIsDropped) {
    Click(form->Button2);
    const QStringList start = Bounds();
    AskForAnEndlessRender();
    ASSERT_TRUE(ClickWhileRendering(form->Button2, [this] {
        if (form->Image1->Overlay() == nullptr) {
            return false;
        }
        Turn(form->Image1, {150, 150}, 120);
        QTest::keyClick(form.get(), Qt::Key_Escape);
        return true;
    }));
    QApplication::processEvents();
    EXPECT_EQ(Zooms(), 0);
    EXPECT_EQ(Bounds(), start);
}

// During a drag the press has already written the band's corner into the
// fields, so they no longer hold the view on show: a turn then would zoom
// about a point other than the one under the pointer. It is dropped, and
// the band goes on to its release as before.
TEST_F(WheelZoomTest, ATurnDuringADragIsDropped) {
    Retype(form->Edit1, "-2");
    Retype(form->Edit2, "2");
    Retype(form->Edit4, "-2");
    Retype(form->Edit3, "2");
    Click(form->Button2);
    QTest::mousePress(form->Image1, Qt::LeftButton, Qt::NoModifier, {150, 150});
    QTest::mouseMove(form->Image1, {225, 225});
    const QStringList pressed = Bounds();
    Turn(form->Image1, {225, 225}, 120);
    EXPECT_EQ(Bounds(), pressed) << "the turn changed the fields";
    QTest::mouseRelease(form->Image1, Qt::LeftButton, Qt::NoModifier, {225, 225});
    EXPECT_EQ(Bounds(), (QStringList{"0", "1", "1", "0"})) << "the release still ends the band";
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace fractal::ui::testing
