// SPDX-License-Identifier: GPL-3.0-or-later
// Back and forward through the rendered views, with the keys and the mouse
// buttons a user would press.
#include <algorithm>
#include <functional>

#include "tests/ui/window_fixture.h"

namespace fractal::ui::testing {
namespace {

// What a render leaves on screen: the picture and the four bound texts.
struct Shown {
    QImage picture;
    QStringList bounds;  // Edit1 to Edit4

    friend bool operator==(const Shown&, const Shown&) = default;
};

void PrintTo(const Shown& s, std::ostream* os) {
    *os << s.picture.width() << "x" << s.picture.height() << " picture, bounds "
        << s.bounds.join(" | ").toStdString();
}

class HistoryTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        form->SetTickSource([this] {
            ++tickReads;
            return 0u;
        });
    }

    Shown Now() const {
        return {
            form->Image1->Picture(),
            {form->Edit1->text(), form->Edit2->text(), form->Edit3->text(), form->Edit4->text()}};
    }

    // Types a view (Xmin, Xmax, Ymax, Ymin) and renders it with `button`.
    Shown Render(QPushButton* button, const QStringList& bounds) {
        QLineEdit* fields[] = {form->Edit1, form->Edit2, form->Edit3, form->Edit4};
        for (int i = 0; i < 4; ++i) {
            Retype(fields[i], Local(bounds[i]));
        }
        Click(button);
        return Now();
    }

    // The keys go to whichever control has the focus.
    void AltKey(QWidget* focus, Qt::Key key) {
        focus->setFocus();
        QTest::keyClick(focus, key, Qt::AltModifier);
    }

    // Every render reads the tick counter, so unchanged reads mean no render.
    int tickReads = 0;
};

TEST_F(HistoryTest, BackAndForwardShowWhatTheRendersShowed) {
    const Shown a = Render(form->Button2, {"-2,3", "0,7", "1,5", "-1,5"});
    const Shown b = Render(form->Button3, {"-1", "1", "1", "-1"});
    const Shown c = Render(form->Button4, {"-0,5", "0,25", "0,5", "-0,25"});
    ASSERT_TRUE(boxes.empty());
    ASSERT_NE(a.picture, b.picture);
    ASSERT_NE(b.picture, c.picture);

    AltKey(form->Edit1, Qt::Key_Left);  // inside a bound field: still back
    EXPECT_EQ(Now(), b);
    // The mouse's back button over the picture goes back and starts no selection.
    QTest::mouseClick(form->Image1, Qt::BackButton, Qt::NoModifier, {100, 100});
    EXPECT_EQ(Now(), a);

    AltKey(form->ComboBox1->lineEdit(), Qt::Key_Right);
    EXPECT_EQ(Now(), b);
    QTest::mouseClick(form->Panel2, Qt::ForwardButton);
    EXPECT_EQ(Now(), c);
    EXPECT_TRUE(boxes.empty());

    // A field's own arrow keys are left alone.
    const int reads = tickReads;
    form->Edit2->setFocus();
    form->Edit2->setCursorPosition(3);
    QTest::keyClick(form->Edit2, Qt::Key_Left);
    EXPECT_EQ(form->Edit2->cursorPosition(), 2);
    QTest::keyClick(form->Edit2, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(Now(), c);
    EXPECT_EQ(tickReads, reads);
}

TEST_F(HistoryTest, TheEndsAndARepeatedViewDoNothing) {
    const Shown start = Now();
    AltKey(form->Edit4, Qt::Key_Left);
    AltKey(form->Edit4, Qt::Key_Right);
    EXPECT_EQ(Now(), start) << "nothing rendered yet";
    EXPECT_EQ(form->Label10->text(), QStringLiteral("------------"));

    Click(form->Button2);
    Click(form->Button2);  // the same kind and bounds: no second entry
    const Shown only = Now();
    const int reads = tickReads;
    AltKey(form->Edit4, Qt::Key_Left);
    QTest::mouseClick(form.get(), Qt::BackButton);
    AltKey(form->Edit4, Qt::Key_Right);
    EXPECT_EQ(Now(), only);
    EXPECT_EQ(tickReads, reads) << "no render at either end";
    EXPECT_TRUE(boxes.empty());
}

TEST_F(HistoryTest, ARenderAfterGoingBackDropsTheForwardViews) {
    const Shown a = Render(form->Button2, {"-2,3", "0,7", "1,5", "-1,5"});
    const Shown b = Render(form->Button2, {"-1", "0", "1", "0"});
    Render(form->Button2, {"-0,5", "0", "0,5", "0"});
    AltKey(form->Edit1, Qt::Key_Left);
    ASSERT_EQ(Now(), b);

    const Shown d = Render(form->Button3, {"-1,5", "1,5", "1,5", "-1,5"});
    AltKey(form->Edit1, Qt::Key_Right);
    EXPECT_EQ(Now(), d) << "the forward view went with the new render";
    AltKey(form->Edit1, Qt::Key_Left);
    EXPECT_EQ(Now(), b);
    AltKey(form->Edit1, Qt::Key_Left);
    EXPECT_EQ(Now(), a);
    const int reads = tickReads;
    AltKey(form->Edit1, Qt::Key_Left);
    EXPECT_EQ(Now(), a);
    EXPECT_EQ(tickReads, reads);
}

// A render by hand of the view before the one stepped back to is a new view
// like any other: the step's own render is over, so this one is no second
// step back, and the views ahead go.
TEST_F(HistoryTest, AHandRenderOfTheViewBeforeAfterAStepBackIsANewView) {
    const Shown a = Render(form->Button2, {"-2,3", "0,7", "1,5", "-1,5"});
    const Shown b = Render(form->Button2, {"-1", "0", "1", "0"});
    Render(form->Button2, {"-0,5", "0", "0,5", "0"});
    AltKey(form->Edit1, Qt::Key_Left);
    ASSERT_EQ(Now(), b);

    ASSERT_EQ(Render(form->Button2, {"-2,3", "0,7", "1,5", "-1,5"}), a);
    const int reads = tickReads;
    AltKey(form->Edit1, Qt::Key_Right);
    EXPECT_EQ(Now(), a) << "the views ahead went with the new render";
    EXPECT_EQ(tickReads, reads);
    AltKey(form->Edit1, Qt::Key_Left);
    EXPECT_EQ(Now(), b) << "the hand render is an entry after the step's view";
    AltKey(form->Edit1, Qt::Key_Left);
    EXPECT_EQ(Now(), a);
}

TEST_F(HistoryTest, AStepRendersWithTheCurrentSettings) {
    Render(form->Button3, {"-1", "1", "1", "-1"});
    Render(form->Button2, {"-2", "1", "1,5", "-1,5"});
    form->ComboBox1->setEditText("100");
    Retype(form->Edit8, "3");
    Retype(form->Edit6, Local("0,1"));
    AltKey(form->Edit1, Qt::Key_Left);

    RenderRequest expected = StartRequest(FractalKind::Julia);
    expected.view = MappingOf({-1, 1, -1, 1});
    expected.MaxIterations = 100;
    expected.factors.RedFactor = 3;
    expected.C_imag = 0.1L;
    EXPECT_TRUE(ShowsGrid(form->Image1->Picture(), RenderSweep(expected)));
}

TEST_F(HistoryTest, FailedRendersAddNothingAndMoveNothing) {
    const Shown a = Render(form->Button2, {"-2,3", "0,7", "1,5", "-1,5"});
    const Shown b = Render(form->Button2, {"-1", "0", "1", "0"});
    Render(form->Button2, {"x", "0", "1", "0"});        // a bound that is no number
    Render(form->Button2, {"-1", "1E3000", "1", "0"});  // overflow in the sweep
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(form->Image1->Picture(), b.picture);

    // A step whose render fails leaves the history where it was.
    form->ComboBox1->setEditText("many");
    AltKey(form->Edit1, Qt::Key_Left);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes.back().message.text, QStringLiteral("'many' is not a valid integer value."));
    EXPECT_EQ(form->Image1->Picture(), b.picture);

    form->ComboBox1->setEditText("300");
    AltKey(form->Edit1, Qt::Key_Left);
    EXPECT_EQ(Now(), a) << "the failed renders were never entries";
    AltKey(form->Edit1, Qt::Key_Left);
    EXPECT_EQ(Now(), a);
    AltKey(form->Edit1, Qt::Key_Right);
    EXPECT_EQ(Now(), b);
    EXPECT_EQ(boxes.size(), 3u);
}

// A step is a render, and a render ends a selection under way: the band
// leaves no outline behind, and the moves and the release still to come
// find no selection to change.
TEST_F(HistoryTest, AStepDuringASelectionEndsIt) {
    const Shown a = Render(form->Button2, {"-2,3", "0,7", "1,5", "-1,5"});
    const Shown b = Render(form->Button3, {"-1", "1", "1", "-1"});
    struct Case {
        const char* why;
        std::function<void()> step;
        const Shown& shows;
    };
    const Case cases[] = {
        {"the back button over the picture, the left button held",
         [this] {
             QTest::mouseClick(form->Image1, Qt::BackButton, Qt::NoModifier, {100, 120});
         },
         a},
        {"Alt+Right in a bound field", [this] { AltKey(form->Edit2, Qt::Key_Right); }, b},
        {"Alt+Left in the iteration list",
         [this] { AltKey(form->ComboBox1->lineEdit(), Qt::Key_Left); }, a},
    };
    for (const Case& c : cases) {
        QTest::mousePress(form->Image1, Qt::LeftButton, Qt::NoModifier, {40, 50});
        QTest::mouseMove(form->Image1, {100, 120});
        c.step();
        EXPECT_EQ(Now(), c.shows) << c.why;
        QTest::mouseMove(form->Image1, {150, 160});
        QTest::mouseRelease(form->Image1, Qt::LeftButton, Qt::NoModifier, {150, 160});
        EXPECT_EQ(Now(), c.shows) << c.why << ": the move and the release changed something";
    }
    EXPECT_TRUE(boxes.empty());

    // A step whose render fails ends the selection all the same.
    form->ComboBox1->setEditText("many");
    QTest::mousePress(form->Image1, Qt::LeftButton, Qt::NoModifier, {40, 50});
    QTest::mouseMove(form->Image1, {100, 120});
    AltKey(form->Edit1, Qt::Key_Right);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(form->Image1->Picture(), a.picture) << "the band's outline stayed";
    QTest::mouseMove(form->Image1, {150, 160});
    QTest::mouseRelease(form->Image1, Qt::LeftButton, Qt::NoModifier, {150, 160});
    EXPECT_EQ(form->Image1->Picture(), a.picture) << "the selection went on";
}

// A step that renders for long: the release made meanwhile is dropped with
// all other input, and after Esc nothing is left of the selection: plain
// moves draw no band, and a right-button press finds no pointer held for
// the left button whose release never arrived.
TEST_F(HistoryTest, ALongStepDuringASelectionEndsItToo) {
    Render(form->Button2, {"-1", "0", "1", "0"});
    const Shown b = Render(form->Button2, {"-0,5", "0", "0,5", "0"});
    AskForAnEndlessRender();
    QTest::mousePress(form->Image1, Qt::LeftButton, Qt::NoModifier, {40, 50});
    QTest::mouseMove(form->Image1, {100, 120});
    ASSERT_TRUE(WhileRendering(
        [this] { AltKey(form->Edit1, Qt::Key_Left); },
        [this] {
            if (form->Image1->Overlay() == nullptr) {
                return false;
            }
            QTest::mouseRelease(form->Image1, Qt::LeftButton, Qt::NoModifier, {100, 120});
            QTest::keyClick(form.get(), Qt::Key_Escape);
            return true;
        }));
    QApplication::processEvents();
    EXPECT_EQ(form->Image1->Picture(), b.picture) << "cancelled: the picture before the drag";
    QTest::mouseMove(form->Image1, {150, 160});
    EXPECT_EQ(form->Image1->Picture(), b.picture) << "a move with no button drew a band";

    QTest::mousePress(form->Image1, Qt::RightButton, Qt::NoModifier, {100, 100});
    QTest::mouseMove(form->Image1, {400, 400});
    EXPECT_EQ(form->Image1->Picture(), b.picture)
        << "a right-button move beside the picture reached it";
    QTest::mouseRelease(form->Image1, Qt::RightButton, Qt::NoModifier, {400, 400});
    EXPECT_TRUE(boxes.empty());
}

// The keys and buttons pressed while a render runs arrive during its wait,
// which drops them: no step is taken then, and none later.
TEST_F(HistoryTest, NeitherKeyActsWhileARenderRuns) {
    const Shown a = Render(form->Button2, {"-1", "0", "1", "0"});
    const Shown b = Render(form->Button2, {"-0,5", "0", "0,5", "0"});
    AskForAnEndlessRender();
    QLineEdit* fields[] = {form->Edit1, form->Edit2, form->Edit3, form->Edit4};
    const QStringList start = {"-2,3", "0,7", "1,5", "-1,5"};
    for (int i = 0; i < 4; ++i) {
        Retype(fields[i], Local(start[i]));
    }
    ASSERT_TRUE(ClickWhileRendering(form->Button2, [this] {
        // The first columns on show: the render is waiting for its sweep.
        if (form->Image1->Overlay() == nullptr) {
            return false;
        }
        QTest::keyClick(form->Edit1, Qt::Key_Left, Qt::AltModifier);
        QTest::mouseClick(form->Image1, Qt::BackButton, Qt::NoModifier, {10, 10});
        QTest::keyClick(form->Edit1, Qt::Key_Right, Qt::AltModifier);
        QTest::mouseClick(form->Image1, Qt::ForwardButton, Qt::NoModifier, {10, 10});
        QTest::keyClick(form.get(), Qt::Key_Escape);
        return true;
    }));
    QApplication::processEvents();
    EXPECT_EQ(std::count(handlers.begin(), handlers.end(), "GoBack"), 0);
    EXPECT_EQ(std::count(handlers.begin(), handlers.end(), "GoForward"), 0);
    EXPECT_EQ(form->Image1->Picture(), b.picture) << "the render was cancelled";
    form->ComboBox1->setEditText("300");
    AltKey(form->Edit1, Qt::Key_Left);
    EXPECT_EQ(Now(), a) << "the history was not moved during the render";
}

}  // namespace
}  // namespace fractal::ui::testing
