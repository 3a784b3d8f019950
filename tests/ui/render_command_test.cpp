// SPDX-License-Identifier: GPL-3.0-or-later
// The three render buttons, driven as a user drives them.
#include <QRegularExpression>

#include "tests/ui/window_fixture.h"

namespace fractal::ui::testing {
namespace {

// Nothing is typed between the clicks, so each render works from the values the window opened
// with. The reference picture comes from RenderSweep on StartRequest of the button's kind, so a
// button wired to another kind fails the grid comparison.
TEST_F(WindowTest, EachButtonRendersItsKindFromTheStartValues) {
    const std::pair<QPushButton*, FractalKind> commands[] = {
        {form->Button2, FractalKind::Mandelbrot},
        {form->Button3, FractalKind::Julia},
        {form->Button4, FractalKind::Julia2},
    };
    for (const auto& [button, kind] : commands) {
        Click(button);
        // The text after the check is evaluated only when the check fails, so front() is never
        // called on an empty list of boxes.
        EXPECT_TRUE(boxes.empty()) << BoxTexts().front().toStdString();
        EXPECT_TRUE(ShowsGrid(form->Image1->Picture(), RenderSweep(StartRequest(kind))))
            << button->text().toStdString();
        EXPECT_TRUE(QRegularExpression("^[0-9]+$").match(form->Label10->text()).hasMatch())
            << form->Label10->text().toStdString();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// The expected request mixes two kinds: Mandelbrot from the button, with Julia's default view
// because RadioButton2 put that into the fields. A render that took its kind from the radio button
// would draw Julia here.
TEST_F(WindowTest, TheRadioButtonsDoNotChooseWhatIsRendered) {
    Click(form->RadioButton2);  // loads the Julia view into the fields
    Click(form->Button2);
    RenderRequest expected = StartRequest(FractalKind::Mandelbrot);
    expected.view = MappingOf(DefaultView(FractalKind::Julia));
    EXPECT_TRUE(ShowsGrid(form->Image1->Picture(), RenderSweep(expected)));
}

// The counter is 32 bits wide and wraps. The start reading is 6 below 2^32 and the end reading is
// 5, so the unsigned difference is 6 + 5 = 11. Subtracting in a wider or signed type would give a
// large negative number instead.
TEST_F(WindowTest, ElapsedTimeIsTheWrappedDifferenceOfTheTicks) {
    // The start, then the end for every later reading (a slow render also
    // reads the counter for its progress).
    std::vector<uint32_t> ticks{4294967290u, 5u};
    form->SetTickSource([&ticks] {
        const uint32_t t = ticks.front();
        // The last reading is never erased, so front() stays valid however many times the window
        // asks.
        if (ticks.size() > 1) {
            ticks.erase(ticks.begin());
        }
        return t;
    });
    Click(form->Button2);
    EXPECT_EQ(form->Label10->text(), QStringLiteral("11"));
}

// One way to make a render fail: what to type, which button to press and the text the error box
// must show. Two bad fields in one case pin down the order of conversion, since only the first one
// converted is reported.
struct FailingRender {
    const char* why;
    std::vector<std::pair<const char*, QString>> fields;  // object name, typed text
    // A pointer to member rather than a button, because every case builds its own window and the
    // table exists before those windows do. It is bound to the current window only at the click.
    QPushButton* TForm1::*button;
    QString message;  // as shown, with %1 for the separator
};

TEST_F(WindowTest, FailuresShowTheFirstBadFieldAndKeepThePicture) {
    // The two overflow cases fail at different points. 1E3000 fits an 80-bit long double, but its
    // square, 1E6000, is beyond the largest value of about 1.19E4932. The bounds -1E4932 and
    // 1E4932 each fit too, but their difference, 2E4932, does not.
    const FailingRender cases[] = {
        {"empty Edit8", {{"Edit8", ""}}, &TForm1::Button2, "'' is not a valid integer value."},
        {"factors are converted before the bounds",
         {{"Edit9", "x"}, {"Edit4", "y"}},
         &TForm1::Button3,
         "'x' is not a valid integer value."},
        {"cap", {{"ComboBox1", "3OO"}}, &TForm1::Button4, "'3OO' is not a valid integer value."},
        {"Julia reads C_real",
         {{"Edit7", "abc"}},
         &TForm1::Button3,
         "'abc' is not a valid floating point value."},
        {"Julia2 converts C_real although it does not use it",
         {{"Edit7", "abc"}},
         &TForm1::Button4,
         "'abc' is not a valid floating point value."},
        {"C_imag before C_real",
         {{"Edit7", "a"}, {"Edit6", "b"}},
         &TForm1::Button4,
         "'b' is not a valid floating point value."},
        {"Ymin is the first bound",
         {{"Edit1", "p"}, {"Edit4", "q"}},
         &TForm1::Button2,
         "'q' is not a valid floating point value."},
        {"the other separator",
         {{"Edit2", "1;5"}},
         &TForm1::Button2,
         "'1;5' is not a valid floating point value."},
        {"overflow in the sweep",
         {{"Edit2", "1E3000"}},
         &TForm1::Button2,
         "Floating point overflow."},
        {"overflow in the spans",
         {{"Edit1", "-1E4932"}, {"Edit2", "1E4932"}},
         &TForm1::Button2,
         "Floating point overflow."},
    };
    // A marker text put in place of the measured time. If it is still there after the failing
    // click, the failure did not write to Label10.
    const QString elapsed = QStringLiteral("1234");
    for (const FailingRender& c : cases) {
        // Each case on a fresh window that already shows a render.
        form = std::make_unique<TForm1>();
        Click(form->Button2);
        const QImage shown = form->Image1->Picture();
        ASSERT_FALSE(shown.isNull());
        form->Label10->setText(elapsed);
        for (const auto& [name, text] : c.fields) {
            QWidget* w = form->findChild<QWidget*>(QString::fromLatin1(name));
            // The cap is typed into a combo box and the other values into line edits, so the
            // widget's real class decides how the text goes in.
            if (auto* list = qobject_cast<QComboBox*>(w)) {
                list->setEditText(text);
            } else {
                Retype(qobject_cast<QLineEdit*>(w), text);
            }
        }
        // Emptied after the typing, so that the one box expected below can only come from the
        // failing click.
        boxes.clear();
        Click(form.get()->*c.button);
        ASSERT_EQ(boxes.size(), 1u) << c.why;
        EXPECT_EQ(boxes[0].message.text, c.message) << c.why;
        EXPECT_EQ(boxes[0].message.kind, BoxKind::Error) << c.why;
        EXPECT_EQ(boxes[0].message.caption, ApplicationTitle()) << c.why;
        EXPECT_FALSE(boxes[0].hourglassUp) << c.why << ": the cursor is back before the box";
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << c.why;
        EXPECT_EQ(form->Image1->Picture(), shown) << c.why;
        EXPECT_EQ(form->Label10->text(), elapsed) << c.why;
    }
}

// Both texts would be refused if they were converted. The render must succeed all the same, unlike
// Button4, which converts C_real without using it.
TEST_F(WindowTest, MandelbrotNeverReadsTheConstant) {
    Retype(form->Edit7, "abc");
    Retype(form->Edit6, "");
    Click(form->Button2);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(
        ShowsGrid(form->Image1->Picture(), RenderSweep(StartRequest(FractalKind::Mandelbrot))));
}

TEST_F(WindowTest, CapsOfMinusOneAndZero) {
    form->ComboBox1->setEditText("-1");
    Click(form->Button3);
    const QImage black = form->Image1->Picture();
    // This has to stop the test on a wrong size, because the loop below reads pixels up to 294 in
    // both directions.
    ASSERT_EQ(black.size(), QSize(300, 300));
    // Every seventh pixel in each direction gives 43 x 43 samples, enough to find a coloured area
    // without 90 000 checks.
    for (int y = 0; y < 300; y += 7) {
        for (int x = 0; x < 300; x += 7) {
            ASSERT_EQ(black.pixel(x, y), qRgb(0, 0, 0)) << x << ", " << y;
        }
    }
    form->ComboBox1->setEditText("0");
    Click(form->Button2);
    RenderRequest one = StartRequest(FractalKind::Mandelbrot);
    one.MaxIterations = 0;
    EXPECT_TRUE(ShowsGrid(form->Image1->Picture(), RenderSweep(one)));
}

// A render that read TrackBar1 would use a red factor of 255 and differ from the picture expected
// for 2550.
TEST_F(WindowTest, TheFieldsNotTheSlidersGiveTheFactors) {
    Retype(form->Edit8, "2550");  // the slider stops at 255, the field keeps 2550
    EXPECT_EQ(form->TrackBar1->value(), 255);
    Click(form->Button2);
    RenderRequest expected = StartRequest(FractalKind::Mandelbrot);
    expected.factors.RedFactor = 2550;
    EXPECT_TRUE(ShowsGrid(form->Image1->Picture(), RenderSweep(expected)));
}

TEST_F(WindowTest, EmptyAndImpossibleSizes) {
    form->ComboBox2->setEditText("0");
    QTest::keyClick(form->ComboBox2->lineEdit(), Qt::Key_End);  // no change yet
    form->ComboBox2->lineEdit()->selectAll();
    QTest::keyClicks(form->ComboBox2->lineEdit(), "0");
    // A counter that stands still makes every difference 7 - 7 = 0, so the time shown is known
    // exactly.
    form->SetTickSource([] { return 7u; });
    Click(form->Button2);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(form->Image1->Picture().isNull());
    EXPECT_EQ(form->Label10->text(), QStringLiteral("0"));

    for (const QString& size : {QStringLiteral("100000"), QStringLiteral("2147483647")}) {
        form->ComboBox2->lineEdit()->selectAll();
        // insert() replaces the selection in one edit, so the window gets the whole number at once
        // and not every shorter number on the way to it, as it would with typed keys.
        form->ComboBox2->lineEdit()->insert(size);
        boxes.clear();
        Click(form->Button2);
        ASSERT_EQ(BoxTexts(), std::vector<QString>{"Out of system resources."})
            << size.toStdString();
        EXPECT_EQ(form->Label10->text(), QStringLiteral("0"));
        form->repaint();  // a huge empty area paints without trouble
    }

    // The window goes on working.
    form->ComboBox2->lineEdit()->selectAll();
    // After two refused sizes, an ordinary one must still render, which shows that the failures
    // left no state behind that blocks the next render.
    QTest::keyClicks(form->ComboBox2->lineEdit(), "50");
    Click(form->Button2);
    EXPECT_EQ(form->Image1->Picture().size(), QSize(50, 50));
}

// Button3 converts the constant's fields as they stand when the window opens. Their start texts
// must therefore already use the locale's decimal separator, or the first click would end in an
// error box.
TEST_F(WindowTest, JuliaWorksOnItsFirstClickInThisLocale) {
    Click(form->Button3);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(ShowsGrid(form->Image1->Picture(), RenderSweep(StartRequest(FractalKind::Julia))));
}

}  // namespace
}  // namespace fractal::ui::testing
