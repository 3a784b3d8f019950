// SPDX-License-Identifier: GPL-3.0-or-later
// What the user sees right after start.
#include <QFontInfo>
#include <QFontMetrics>
#include <QScreen>
#include <QStyleOptionSlider>

#include "tests/ui/window_fixture.h"

namespace fractal::ui::testing {
namespace {

// Checks the window as it stands right after start, using the form, handler names and message
// boxes that the fixture provides. The first tests compare tables of Placed rows with widgets
// looked up by object name, so a renamed widget fails before its place or text is compared. The
// later ones drive the window with a resize, Tab presses, clicks and a locale change, and read the
// result from the widgets. Expected numbers go through Local because the suite runs under locales
// with different decimal separators.
struct Placed {
    const char* name;
    QRect geometry;  // inside its panel
    const char* parent;
    QString text;
    QString hint;
};

// Tries one widget class after another and returns the text of the first that fits. A widget of
// none of these kinds, such as a slider, gives an empty string, which is what its table row
// expects.
QString TextOf(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        return e->text();
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        return b->text();
    }
    // For an editable list this is the text in its field, so "300" is found although no item is
    // selected.
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        return c->currentText();
    }
    if (auto* l = qobject_cast<QLabel*>(w)) {
        return l->text();
    }
    if (auto* p = qobject_cast<BevelPanel*>(w)) {
        return p->Caption();
    }
    return {};
}

TEST_F(WindowTest, EveryControlAtItsPlaceWithItsText) {
    // Each rectangle is x, y, width, height relative to the parent. Neighbouring buttons overlap
    // by one pixel column: Button2 covers columns 0 to 72 and Button3 starts at 72; Button3 ends
    // at 146, where Button4 starts.
    const Placed controls[] = {
        {"Button2", {0, 0, 73, 33}, "Panel2", "Mandelbrot", ""},
        {"Button3", {72, 0, 75, 33}, "Panel2", "Julia", ""},
        {"Button4", {146, 0, 73, 33}, "Panel2", "Julia2", ""},
        {"Edit7", {264, 10, 121, 21}, "Panel2", Local("-0,5"), "C_real"},
        {"Edit6", {392, 10, 121, 21}, "Panel2", Local("0,6"), "C_imag"},
        {"ComboBox1", {520, 10, 89, 21}, "Panel2", "300", "Число итераций"},
        {"ComboBox2", {744, 10, 73, 21}, "Panel2", "300", ""},
        {"Edit5", {8, 12, 97, 21}, "Panel1", "fractal", ""},
        {"Button1", {144, 8, 75, 25}, "Panel1", "Сохранить", ""},
        {"RadioButton1", {32, 24, 113, 17}, "Panel3", "Mandelbrot", ""},
        {"RadioButton3", {120, 24, 57, 17}, "Panel3", "Julia2", ""},
        {"RadioButton2", {32, 56, 113, 17}, "Panel3", "Julia", ""},
        {"Edit1", {48, 92, 121, 21}, "Panel3", Local("-2,3"), ""},
        {"Edit2", {48, 124, 121, 21}, "Panel3", Local("0,7"), ""},
        {"Edit3", {48, 156, 121, 21}, "Panel3", Local("1,5"), ""},
        {"Edit4", {48, 192, 121, 21}, "Panel3", Local("-1,5"), ""},
        {"SpeedButton1", {48, 224, 121, 33}, "Panel3", "", "Установки по умолчанию"},
        {"TrackBar1", {16, 344, 169, 33}, "Panel3", "", ""},
        {"Edit8", {96, 376, 81, 21}, "Panel3", "10", ""},
        {"TrackBar2", {16, 408, 169, 33}, "Panel3", "", ""},
        {"Edit9", {96, 440, 81, 21}, "Panel3", "5", ""},
        {"TrackBar3", {16, 480, 169, 33}, "Panel3", "", ""},
        {"Edit10", {96, 512, 81, 21}, "Panel3", "1", ""},
        {"Panel4", {192, 8, 300, 300}, "Panel3", "Место рисунка", ""},
        {"Image1", {1, 1, 300, 300}, "Panel4", "", ""},
    };
    for (const Placed& c : controls) {
        // The search goes through all levels below the form, so a widget in the wrong panel is
        // still found and then reported by the parent check.
        auto* w = form->findChild<QWidget*>(QString::fromLatin1(c.name));
        // The lines below dereference the pointer, so a missing widget has to end the test here.
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(w->geometry(), c.geometry) << c.name;
        EXPECT_EQ(w->parentWidget()->objectName(), QString::fromLatin1(c.parent)) << c.name;
        EXPECT_EQ(TextOf(w), c.text) << c.name;
        EXPECT_EQ(w->toolTip(), c.hint) << c.name;
    }
}

TEST_F(WindowTest, LabelsStandAtTheirPlacesAndFitTheirTexts) {
    // The zero sizes are not compared. A label's width depends on the font, so only its top-left
    // corner is fixed and its width is checked against the text.
    const Placed labels[] = {
        {"Label1", {110, 17, 0, 0}, "Panel1", ".jpg", ""},
        {"Label10", {637, 4, 0, 0}, "Panel1", "------------", ""},
        {"Label11", {637, 20, 0, 0}, "Panel1", "Время выполнения в миллисекундах", ""},
        {"Label9", {624, 16, 0, 0}, "Panel2", "Размер изображения", ""},
        {"Label2", {16, 96, 0, 0}, "Panel3", "Xmin", ""},
        {"Label3", {16, 128, 0, 0}, "Panel3", "Xmax", ""},
        {"Label4", {16, 160, 0, 0}, "Panel3", "Ymax", ""},
        {"Label5", {16, 200, 0, 0}, "Panel3", "Ymin", ""},
        {"Label6", {8, 352, 0, 0}, "Panel3", "R", ""},
        {"Label7", {8, 416, 0, 0}, "Panel3", "G", ""},
        {"Label8", {8, 488, 0, 0}, "Panel3", "B", ""},
    };
    for (const Placed& c : labels) {
        auto* label = form->findChild<QLabel*>(QString::fromLatin1(c.name));
        ASSERT_NE(label, nullptr) << c.name;
        EXPECT_EQ(label->pos(), c.geometry.topLeft()) << c.name;
        EXPECT_EQ(label->text(), c.text) << c.name;
        // Measured in the label's own font, since the labels do not all share one size.
        EXPECT_GE(label->width(), QFontMetrics(label->font()).horizontalAdvance(c.text)) << c.name;
        // Nothing runs past the window's right edge at the designed size.
        EXPECT_LE(label->mapTo(form.get(), QPoint(label->width(), 0)).x(), 831) << c.name;
    }
    // pixelSize() is -1 for a font set in points, so these lines also require sizes given in
    // pixels, which do not vary with the screen's resolution.
    EXPECT_EQ(form->Label1->font().pixelSize(), 13);
    EXPECT_EQ(form->Label2->font().pixelSize(), 11);
    EXPECT_EQ(form->Edit1->font().pixelSize(), 11);
}

TEST_F(WindowTest, WindowStripsAndCaption) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Фрактал"));
    EXPECT_EQ(form->size(), QSize(831, 705));
    // The three strips fill the window's height without a gap: 33 + 631 + 41 = 705.
    EXPECT_EQ(form->Panel2->geometry(), QRect(0, 0, 831, 33));
    EXPECT_EQ(form->Panel3->geometry(), QRect(0, 33, 831, 631));
    EXPECT_EQ(form->Panel1->geometry(), QRect(0, 664, 831, 41));
    // Centred on the offscreen platform's screen (see CentredOnScreen's
    // cases for others): too narrow for the window, so the left edge is 0.
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 800, 800));
    EXPECT_EQ(form->pos(), QPoint(0, 34));
    // Resizing moves the strips with the edges and nothing inside them.
    form->resize(1000, 800);
    // Lets queued events run before the new geometry is read.
    QApplication::processEvents();
    // The top and bottom strips keep their heights and the middle takes the rest: 800 - 33 - 41 =
    // 726, which puts Panel1 at 33 + 726 = 759.
    EXPECT_EQ(form->Panel3->geometry(), QRect(0, 33, 1000, 726));
    EXPECT_EQ(form->Panel1->geometry(), QRect(0, 759, 1000, 41));
    // Positions are relative to the parent, so the label keeps its numbers although it has moved
    // down the window with Panel1.
    EXPECT_EQ(form->Label11->pos(), QPoint(637, 20));
    EXPECT_EQ(form->Panel4->geometry(), QRect(192, 8, 300, 300));
}

TEST_F(WindowTest, ListsSlidersAndRadioButtons) {
    const QStringList iterations{"100", "200", "300", "400", "500",
                                 "600", "700", "800", "900", "1000"};
    const QStringList sizes{"50", "100", "200", "300", "400", "500", "600", "700", "800"};
    for (const auto& [list, items] :
         {std::pair{form->ComboBox1, iterations}, std::pair{form->ComboBox2, sizes}}) {
        QStringList shown;
        for (int i = 0; i < list->count(); ++i) {
            shown << list->itemText(i);
        }
        EXPECT_EQ(shown, items) << list->objectName().toStdString();
        EXPECT_TRUE(list->isEditable());
        EXPECT_EQ(list->maxVisibleItems(), 8);
        // "300" is an item of both lists, at index 2 in the first and 3 in the second, yet the
        // index stays -1. Code that needs the start value must read the text, not the index.
        EXPECT_EQ(list->currentIndex(), -1) << "the start text is plain text, not an item";
    }
    // The start positions 10, 5 and 1 are the numbers shown in Edit8, Edit9 and Edit10.
    for (const auto& [slider, position] :
         {std::pair{form->TrackBar1, 10}, {form->TrackBar2, 5}, {form->TrackBar3, 1}}) {
        EXPECT_EQ(slider->value(), position);
        EXPECT_EQ(slider->minimum(), 0);
        EXPECT_EQ(slider->maximum(), 255);
        EXPECT_EQ(slider->tickPosition(), QSlider::TicksBelow);
        EXPECT_EQ(slider->tickInterval(), 1);
        EXPECT_EQ(slider->pageStep(), 2);
        EXPECT_EQ(slider->singleStep(), 1);
    }
    EXPECT_TRUE(form->RadioButton1->isChecked());
    EXPECT_FALSE(form->RadioButton2->isChecked());
    EXPECT_FALSE(form->RadioButton3->isChecked());
    // Without focus the button stays out of the Tab order, which is why the Tab test does not list
    // it.
    EXPECT_EQ(form->SpeedButton1->focusPolicy(), Qt::NoFocus);
}

// The thumb is 20 pixels long along the track, wherever it stands, and the
// track still takes it from one end of the slider to the other.
TEST_F(WindowTest, SliderThumbIsTwentyPixelsLong) {
    for (QSlider* slider : {form->TrackBar1, form->TrackBar2, form->TrackBar3}) {
        // Both ends of the range and the start position; the slider itself is not moved.
        for (const int position : {0, slider->value(), 255}) {
            // QSlider's own function for filling this option is protected, so the fields are
            // copied here from the public getters. Only the position differs from the slider's
            // real state.
            QStyleOptionSlider option;
            option.initFrom(slider);
            option.orientation = slider->orientation();
            option.minimum = slider->minimum();
            option.maximum = slider->maximum();
            option.sliderPosition = position;
            option.sliderValue = position;
            option.tickPosition = slider->tickPosition();
            option.tickInterval = slider->tickInterval();
            option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
            const QRect thumb = slider->style()->subControlRect(QStyle::CC_Slider, &option,
                                                                QStyle::SC_SliderHandle, slider);
            EXPECT_EQ(thumb.width(), 20)
                << slider->objectName().toStdString() << " at " << position;
            EXPECT_GE(thumb.left(), 0);
            // QRect::right() is the last column inside the rectangle, so the limit is the width
            // less one.
            EXPECT_LE(thumb.right(), slider->width() - 1);
            if (position == 255) {
                // With the designed width of 169 the thumb's last column must lie between 160 and
                // 168. A thumb that was lengthened without adjusting its travel could stop short
                // of that.
                EXPECT_GT(thumb.right(), slider->width() - 10) << "at the far end";
            }
        }
    }
}

TEST_F(WindowTest, StartupRunsFormCreateAndTheThreeFieldHandlersOnly) {
    const std::vector<std::string> expected{"FormCreate", "Edit10Change", "Edit9Change",
                                            "Edit8Change"};
    // Comparing the whole list makes an extra, missing or reordered handler fail.
    EXPECT_EQ(handlers, expected);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WindowTest, PictureAreaIsEmptyAndShowsItsCaption) {
    EXPECT_FALSE(form->Image1->HasPicture());
    // The grab includes child widgets, and Image1 covers the panel from (1, 1). The caption can
    // only be seen if the empty image paints nothing over it.
    const QImage panel = form->Panel4->grab().toImage();
    const QColor face = form->Panel4->palette().color(QPalette::Window);
    // Text pixels near the middle, face colour elsewhere inside the bevel.
    bool textInTheMiddle = false;
    // Looks along one row at half the panel's height and stops at the first pixel that differs
    // from the face colour.
    for (int x = 100; x < 200 && !textInTheMiddle; ++x) {
        textInTheMiddle = panel.pixelColor(x, 150) != face;
    }
    EXPECT_TRUE(textInTheMiddle);
    EXPECT_EQ(panel.pixelColor(20, 20), face);
    EXPECT_EQ(panel.pixelColor(280, 280), face);
}

TEST_F(WindowTest, TabVisitsTheControlsInOrder) {
    QApplication::setActiveWindow(form.get());
    // Key presses go to the focus widget, which is null while no window of the application is
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_EQ(QApplication::focusWidget(), form->Edit5);
    // Twenty presses lead from Edit5 round to Edit5 again, so the wrap at the end is checked too.
    // Of the radio buttons only the checked one is visited, as Tab enters an exclusive group
    // there.
    const QStringList expected{"Button1",      "Button2",   "Button3",   "ComboBox1", "Edit6",
                               "Edit7",        "ComboBox2", "Button4",   "Edit4",     "Edit2",
                               "Edit3",        "Edit1",     "TrackBar1", "TrackBar2", "TrackBar3",
                               "RadioButton1", "Edit8",     "Edit9",     "Edit10",    "Edit5"};
    QStringList visited;
    for (int i = 0; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        // An editable list's inner field stands for the list.
        if (focus->parentWidget() != nullptr && qobject_cast<QComboBox*>(focus->parentWidget())) {
            focus = focus->parentWidget();
        }
        visited << focus->objectName();
    }
    EXPECT_EQ(visited, expected);
}

TEST_F(WindowTest, KeyboardFocusSelectsTheWholeField) {
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // The field is reached by real Tab presses because QLineEdit selects its text for keyboard
    // focus, not for every way of gaining focus.
    form->Button3->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(form->Button3, Qt::Key_Tab);  // to ComboBox1
    // The focus is in the list's inner field by now, so the key goes to the focus widget and not
    // to ComboBox1.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form->Edit6);
    EXPECT_EQ(form->Edit6->selectedText(), form->Edit6->text());
}

TEST_F(WindowTest, DefaultSettingsPictureIsDrawnWithATransparentGround) {
    const QImage glyph = form->SpeedButton1->icon().pixmap(24, 24).toImage();
    ASSERT_EQ(glyph.size(), QSize(24, 24));
    EXPECT_EQ(qAlpha(glyph.pixel(0, 23)), 0) << "bottom-left colour is transparent";
    int yellow = 0;
    int grey = 0;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            const QRgb p = glyph.pixel(x, y);
            // qRgb gives full opacity, so only opaque pixels of exactly this colour count. The low
            // limits below show that the drawing is there without fixing its shape.
            yellow += p == qRgb(255, 255, 0) ? 1 : 0;
            grey += p == qRgb(128, 128, 128) ? 1 : 0;
        }
    }
    EXPECT_GT(yellow, 10);
    EXPECT_GT(grey, 20);
}

TEST_F(WindowTest, DecimalSeparatorComesFromTheLocale) {
    EXPECT_EQ(QString::fromStdString(LocaleDecimalSeparator()), Separator());
    EXPECT_EQ(form->Edit1->text(), Local("-2,3"));
    EXPECT_EQ(form->Edit7->text(), Local("-0,5"));

    // The regional settings change: read once the system says so, not before.
    const std::string other = OtherSeparator().toStdString();
    // The lambda holds its own copy of the string, so it does not depend on this test's local
    // variable.
    form->SetSeparatorSource([other] { return std::string(other); });
    Click(form->SpeedButton1);
    EXPECT_EQ(form->Edit1->text(), Local("-2,3")) << "read only at a locale change";
    QEvent change(QEvent::LocaleChange);
    // sendEvent delivers the event before it returns, so the next click already works with the new
    // separator.
    QApplication::sendEvent(form.get(), &change);
    Click(form->SpeedButton1);
    EXPECT_EQ(form->Edit1->text(), "-2" + OtherSeparator() + "3");
    // The fields are read with the new separator too.
    Retype(form->Edit2, "0" + OtherSeparator() + "25");
    Click(form->Button2);
    // The message is evaluated only on failure, when there is a box whose text can be read.
    EXPECT_TRUE(boxes.empty()) << BoxTexts().front().toStdString();
    RenderRequest expected = StartRequest(FractalKind::Mandelbrot);
    // The bounds are Xmin, Xmax, Ymin and Ymax. Xmax is 0.25 instead of the default 0.7, so a
    // matching picture proves that the retyped field was read.
    expected.view = MappingOf({-2.3L, 0.25L, -1.5L, 1.5L});
    EXPECT_TRUE(ShowsGrid(form->Image1->Picture(), RenderSweep(expected)));
}

}  // namespace
}  // namespace fractal::ui::testing
