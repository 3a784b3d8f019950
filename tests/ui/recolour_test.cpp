// SPDX-License-Identifier: GPL-3.0-or-later
// Another colouring of a view, and a step back to one, colour the results
// the window kept instead of iterating again.
#include "tests/ui/window_fixture.h"

namespace fractal::ui::testing {
namespace {

class RecolourTest : public WindowTest {
  protected:
    // A view whose render takes about a second: its top-left pixel lies
    // just outside the set's cusp and escapes after some 10^8 passes (as in
    // the long-render test), every other pixel within a few dozen.
    void SetUp() override {
        WindowTest::SetUp();
        slow = StartRequest(FractalKind::Mandelbrot);
        slow.view = MappingOf({0.250000000000001L, 3.25L, 0, 0.0003L});
        slow.MaxIterations = 2147483647;
        Retype(form->Edit1, Local("0,250000000000001"));
        Retype(form->Edit2, Local("3,25"));
        Retype(form->Edit4, "0");
        Retype(form->Edit3, Local("0,0003"));
        form->ComboBox1->setEditText("2147483647");
    }

    // Clicks `button` and tells how often the window waited for a sweep
    // during the render (every 20 ms of its wait); 0 when nothing was
    // iterated.
    int WaitsDuring(QAbstractButton* button) {
        int waits = 0;
        ClickWhileRendering(button, [&] {
            ++waits;
            return false;
        });
        return waits;
    }

    int WaitsStepping(Qt::Key key) {
        int waits = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++waits; });
        timer.start(20);
        form->Edit1->setFocus();
        QTest::keyClick(form->Edit1, key, Qt::AltModifier);
        return waits;
    }

    RenderRequest slow;
};

TEST_F(RecolourTest, NewFactorsAndAStepBackColourTheKeptResults) {
    ASSERT_GT(WaitsDuring(form->Button2), 0) << "the first render iterates";
    ASSERT_TRUE(ShowsGrid(form->Image1->Picture(), RenderSweep(slow)));

    Retype(form->Edit8, "3");
    Retype(form->Edit10, "200");
    uint32_t now = 1000;
    form->SetTickSource([&now] { return now += 7; });
    EXPECT_EQ(WaitsDuring(form->Button2), 0) << "only colouring";
    RenderRequest recoloured = slow;
    recoloured.factors = {3, 5, 200};
    const PixelGrid expected = RenderSweep(recoloured);
    EXPECT_TRUE(ShowsGrid(form->Image1->Picture(), expected));
    EXPECT_EQ(form->Label10->text(), QStringLiteral("7")) << "the time the colouring took";

    // Another view, then back to the slow one.
    form->ComboBox1->setEditText("300");
    Click(form->SpeedButton1);
    Click(form->Button2);
    form->ComboBox1->setEditText("2147483647");
    EXPECT_EQ(WaitsStepping(Qt::Key_Left), 0);
    EXPECT_TRUE(ShowsGrid(form->Image1->Picture(), expected));
    EXPECT_EQ(form->Edit1->text(), Local("0,250000000000001"));

    // Any other change to the request iterates again.
    form->ComboBox1->setEditText("2147483646");
    EXPECT_GT(WaitsDuring(form->Button2), 0);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace fractal::ui::testing
