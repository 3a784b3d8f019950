// SPDX-License-Identifier: GPL-3.0-or-later
// The picture-size list and the three slider/field pairs.
#include "tests/ui/window_fixture.h"

namespace fractal::ui::testing {
namespace {

using Trace = std::vector<std::string>;

// One write into Edit8 and the state it must leave. The field and TrackBar1 drive each other: a
// readable text moves the slider, and a slider that moved writes its own number back into the
// field. The handler trace shows how far that exchange ran before nothing changed any more.
struct Exchange {
    int sliderBefore;
    QString text;  // written into Edit8
    int sliderAfter;
    QString textAfter;
    Trace handlers;
    QString error;  // empty: none
    const char* why;
};

TEST_F(WindowTest, FieldWritesMoveTheSliderToTheDepthTheyNeed) {
    // The slider stays where it is, either because the text is no number or because its clamped
    // value is already set, so the field keeps the text as written.
    const Trace once{"Edit8Change"};
    // The slider moves and writes back the text the field already holds, which is no change and
    // ends the exchange.
    const Trace moved{"Edit8Change", "TrackBar1Change"};
    // The slider's text differs from the one written, so the field changes a second time: "300"
    // moves the slider to 255, which writes "255", and that finds the slider already at 255.
    const Trace rewritten{"Edit8Change", "TrackBar1Change", "Edit8Change"};
    const Exchange cases[] = {
        {10, "12", 12, "12", moved, "", "in range: the slider's text is the same"},
        {10, "300", 255, "255", rewritten, "", "above the range: clamped and rewritten"},
        {10, "-5", 0, "0", rewritten, "", "negative: clamped to 0"},
        {255, "2550", 255, "2550", once, "", "slider already at the clamped value"},
        {0, "-40", 0, "-40", once, "", "negative stays while the slider is at 0"},
        {10, "007", 7, "7", rewritten, "", "leading zeros"},
        {7, "007", 7, "007", once, "", "leading zeros, slider already there"},
        {10, "x1F", 31, "31", rewritten, "", "hexadecimal"},
        {10, "$1F", 31, "31", rewritten, "", "hexadecimal with $"},
        {10, " 12", 12, "12", rewritten, "", "leading blank"},
        {10, "+12", 12, "12", rewritten, "", "plus sign"},
        {10, "abc", 10, "abc", once, "'abc' is not a valid integer value.", "not a number"},
        {10, "", 10, "", once, "'' is not a valid integer value.", "emptied"},
        {10, "-", 10, "-", once, "'-' is not a valid integer value.", "lone sign"},
    };
    for (const Exchange& c : cases) {
        form->TrackBar1->setValue(c.sliderBefore);
        // Differs from the text of every case, so the write under test is sure to be a change. It
        // is no number either, so it raises a box and a handler of its own, which are cleared
        // before the write.
        form->Edit8->setText(QStringLiteral("placeholder"));
        form->TrackBar1->setValue(c.sliderBefore);
        boxes.clear();
        handlers.clear();
        form->Edit8->setText(c.text);
        EXPECT_EQ(form->TrackBar1->value(), c.sliderAfter) << c.why;
        EXPECT_EQ(form->Edit8->text(), c.textAfter) << c.why;
        EXPECT_EQ(handlers, c.handlers) << c.why;
        if (c.error.isEmpty()) {
            EXPECT_TRUE(boxes.empty()) << c.why;
        } else {
            EXPECT_EQ(BoxTexts(), std::vector<QString>{c.error}) << c.why;
        }
    }
}

TEST_F(WindowTest, UnchangedWritesRaiseNothing) {
    // The slider starts at 5 and its field at "5"; Qt signals only real changes, so neither write
    // reaches a handler.
    handlers.clear();
    form->TrackBar2->setValue(5);
    form->Edit9->setText(QStringLiteral("5"));
    EXPECT_TRUE(handlers.empty());
}

TEST_F(WindowTest, UserMovesOfASliderReachItsField) {
    QApplication::setActiveWindow(form.get());
    form->TrackBar2->setFocus();
    // From the starting 5 a single step gives 6, a page step of 2 gives 8, and a step back gives
    // 7.
    QTest::keyClick(form->TrackBar2, Qt::Key_Right);
    EXPECT_EQ(form->Edit9->text(), QStringLiteral("6"));
    QTest::keyClick(form->TrackBar2, Qt::Key_PageUp);
    EXPECT_EQ(form->Edit9->text(), QStringLiteral("8"));
    QTest::keyClick(form->TrackBar2, Qt::Key_Left);
    EXPECT_EQ(form->Edit9->text(), QStringLiteral("7"));
    // A drag from 7 to 40 reports every position on the way.
    handlers.clear();
    for (int p = 8; p <= 40; ++p) {
        form->TrackBar2->setSliderPosition(p);
    }
    EXPECT_EQ(form->TrackBar2->value(), 40);
    EXPECT_EQ(form->Edit9->text(), QStringLiteral("40"));
    // Positions 8 to 40 are 40 - 8 + 1 = 33 changes, one handler call for each.
    EXPECT_EQ(std::count(handlers.begin(), handlers.end(), "TrackBar2Change"), 33);
}

TEST_F(WindowTest, TypingIntoAColourFieldReportsEachKeystroke) {
    form->Edit10->selectAll();
    QTest::keyClick(form->Edit10, Qt::Key_Delete);
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"'' is not a valid integer value."});
    QTest::keyClicks(form->Edit10, "40");
    EXPECT_EQ(form->TrackBar3->value(), 40);
    // Still the one box from the emptied field: "4" and "40" are both valid, so typing adds none.
    EXPECT_EQ(boxes.size(), 1u);
}

struct SizeCase {
    QString typed;           // replaces the whole text, one keystroke at a time
    // The side of the square picture area. It needs one entry for each character of `typed`, since
    // the loop indexes it by keystroke.
    std::vector<int> sizes;  // after each keystroke
    QString error;           // after the last keystroke
    const char* why;
};

TEST_F(WindowTest, TypedSizesApplyAtEveryKeystroke) {
    // A text that fails to parse keeps the size before it. "$100" passes through "$" (fails, stays
    // 300), "$1" = 1, "$10" = 16 and "$100" = 256; "3,5" stays at 3 from its first keystroke on.
    const SizeCase cases[] = {
        {"640", {6, 64, 640}, "", "each keystroke applies its number"},
        {"300", {3, 30, 300}, "", "retyping the size in effect still discards the picture"},
        {"$100", {300, 1, 16, 256}, "", "hexadecimal; '$' alone fails and keeps the size"},
        {" 300", {300, 3, 30, 300}, "", "leading blank"},
        {"0", {0}, "", "nothing of the picture area remains"},
        {"-20", {300, 0, 0}, "", "negative sizes are an empty area, not a failure"},
        {"1000", {1, 10, 100, 1000}, "", "beyond the main area: clipped there"},
        {"300 ", {3, 30, 300, 300}, "'300 ' is not a valid integer value.", "trailing blank"},
        {"3,5", {3, 3, 3}, "'3,5' is not a valid integer value.", "separator"},
    };
    for (const SizeCase& c : cases) {
        // Start every case from a rendered 300 x 300 picture.
        form->ComboBox2->lineEdit()->selectAll();
        QTest::keyClicks(form->ComboBox2->lineEdit(), "300");
        Click(form->Button2);
        ASSERT_TRUE(form->Image1->HasPicture());
        // With everything selected the first key replaces the old text, so "640" is seen as "6",
        // "64" and "640".
        form->ComboBox2->lineEdit()->selectAll();
        for (qsizetype i = 0; i < c.typed.size(); ++i) {
            // Cleared before each key, so the check after the loop sees only what the last
            // keystroke reported.
            boxes.clear();
            QTest::keyClick(form->ComboBox2->lineEdit(), c.typed[i].toLatin1());
            // Holds for failing texts and for an unchanged size too: any edit of the text drops
            // the picture.
            EXPECT_FALSE(form->Image1->HasPicture()) << c.why;
            const int n = c.sizes[static_cast<size_t>(i)];
            EXPECT_EQ(form->Image1->size(), QSize(n, n)) << c.why << " at " << i;
            EXPECT_EQ(form->Panel4->size(), QSize(n, n)) << c.why << " at " << i;
        }
        if (!c.error.isEmpty()) {
            EXPECT_EQ(BoxTexts(), std::vector<QString>{c.error}) << c.why;
        }
        EXPECT_EQ(form->Image1->pos(), QPoint(1, 1)) << c.why;
        // The surrounding panel keeps its size even when the picture area is 1000 x 1000.
        EXPECT_EQ(form->Panel3->size(), QSize(831, 631)) << c.why << ": nothing scrolls";
    }
}

TEST_F(WindowTest, DeletingTheSizeReportsTheEmptyText) {
    Click(form->Button2);
    form->ComboBox2->lineEdit()->selectAll();
    QTest::keyClick(form->ComboBox2->lineEdit(), Qt::Key_Delete);
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"'' is not a valid integer value."});
    EXPECT_FALSE(form->Image1->HasPicture());
    // The picture is gone although the empty text was refused and the size stayed at 300.
    EXPECT_EQ(form->Image1->size(), QSize(300, 300));
}

TEST_F(WindowTest, PickingASizeFromTheList) {
    Click(form->Button2);
    form->ComboBox2->setFocus();
    // The arrow keys pick the next item as a user would.
    QTest::keyClick(form->ComboBox2, Qt::Key_Down);
    ASSERT_EQ(form->ComboBox2->currentText(), QStringLiteral("50"));
    EXPECT_EQ(form->Image1->size(), QSize(50, 50));
    EXPECT_FALSE(form->Image1->HasPicture());
    // Five more steps down the list lead from 50 to 500.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(form->ComboBox2, Qt::Key_Down);
    }
    ASSERT_EQ(form->ComboBox2->currentText(), QStringLiteral("500"));
    EXPECT_EQ(form->Panel4->size(), QSize(500, 500));
}

TEST_F(WindowTest, LoadingAViewWritesOnlyTheBounds) {
    // This value and the 700 below are set by hand first, so a view that wrote more than the
    // bounds would overwrite them and show.
    Retype(form->Edit7, "0,25");
    form->ComboBox1->setEditText("700");
    Click(form->RadioButton2);
    EXPECT_EQ(form->Edit1->text(), Local("-1,5"));
    EXPECT_EQ(form->Edit2->text(), Local("1,5"));
    EXPECT_EQ(form->Edit3->text(), Local("1,5"));
    EXPECT_EQ(form->Edit4->text(), Local("-1,5"));
    EXPECT_EQ(form->Edit7->text(), "0,25");
    EXPECT_EQ(form->ComboBox1->currentText(), "700");
    EXPECT_EQ(form->Edit8->text(), "10");

    handlers.clear();
    Click(form->RadioButton3);
    EXPECT_EQ(form->Edit1->text(), "-2");
    EXPECT_EQ(form->Edit3->text(), "2");
    // The third view also writes the colour fields, one after the other. Each field moves its
    // slider, and the slider's text equals the one just written, so no field handler runs twice.
    const Trace preset{"RadioButton3Click", "Edit8Change",  "TrackBar1Change", "Edit9Change",
                       "TrackBar2Change",   "Edit10Change", "TrackBar3Change"};
    EXPECT_EQ(handlers, preset);
    EXPECT_EQ(form->TrackBar1->value(), 28);
    EXPECT_EQ(form->TrackBar2->value(), 203);
    EXPECT_EQ(form->TrackBar3->value(), 10);

    // Selecting the selected button again loads nothing.
    Retype(form->Edit1, "5");
    handlers.clear();
    Click(form->RadioButton3);
    EXPECT_TRUE(handlers.empty());
    EXPECT_EQ(form->Edit1->text(), "5");

    // Back to Mandelbrot: the preset stays.
    Click(form->RadioButton1);
    EXPECT_EQ(form->Edit1->text(), Local("-2,3"));
    EXPECT_EQ(form->Edit8->text(), "28");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WindowTest, PresetWithTheSameTextsRaisesNoFieldHandler) {
    // Brings fields and sliders to the preset's values beforehand, so its writes change nothing
    // and only the click itself is traced.
    form->Edit8->setText("28");
    form->Edit9->setText("203");
    form->Edit10->setText("10");
    handlers.clear();
    Click(form->RadioButton3);
    EXPECT_EQ(handlers, Trace{"RadioButton3Click"});
}

TEST_F(WindowTest, DefaultSettingsButtonReloadsOnEveryClick) {
    for (QAbstractButton* radio : {static_cast<QAbstractButton*>(form->RadioButton1),
                                   static_cast<QAbstractButton*>(form->RadioButton2)}) {
        Click(radio);
        for (int i = 0; i < 2; ++i) {
            // Spoils one bound before each click, so the second round proves that the button loads
            // again and does not skip a view it has already loaded.
            Retype(form->Edit2, "9");
            Click(form->SpeedButton1);
            // The same bounds are expected under both radio buttons: with RadioButton2 selected,
            // whose own view runs from -1,5 to 1,5, the button still loads -2,3 to 0,7.
            EXPECT_EQ(form->Edit1->text(), Local("-2,3"));
            EXPECT_EQ(form->Edit2->text(), Local("0,7"));
            EXPECT_EQ(form->Edit3->text(), Local("1,5"));
            EXPECT_EQ(form->Edit4->text(), Local("-1,5"));
        }
    }
    EXPECT_TRUE(form->RadioButton2->isChecked()) << "the button does not touch the radio buttons";
}

}  // namespace
}  // namespace fractal::ui::testing
