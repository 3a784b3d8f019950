// SPDX-License-Identifier: GPL-3.0-or-later
// The window as a screen reader reads it, through Qt's accessibility
// interfaces: every control that takes input says what it is.
#include <QAccessible>
#include <QImage>

#include "tests/ui/window_fixture.h"

namespace fractal::ui::testing {
namespace {

QAccessibleInterface* Accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

// An editable list hands the focus on to its text field, so that is what a
// screen reader announces; every other control is read itself.
QString SpokenName(QAccessibleInterface* control) {
    if (control->role() == QAccessible::ComboBox && control->focusChild() != nullptr) {
        control = control->focusChild();
    }
    return control->text(QAccessible::Name);
}

QString SpokenName(QWidget* control) {
    return SpokenName(Accessible(control));
}

TEST_F(WindowTest, EveryInputControlSaysWhatItIs) {
    struct Case {
        const char* control;
        QString name;
        const char* why;
    };
    const Case cases[] = {
        {"Edit1", "Xmin", "the label beside it"},
        {"Edit2", "Xmax", "the label beside it"},
        {"Edit3", "Ymax", "the label beside it"},
        {"Edit4", "Ymin", "the label beside it"},
        {"Edit7", "C_real", "its hint; no label stands beside it"},
        {"Edit6", "C_imag", "its hint"},
        {"ComboBox1", "Число итераций", "its hint, on the text field that takes the focus"},
        {"ComboBox2", "Размер изображения", "the label beside it, on the text field"},
        {"TrackBar1", "R", "the label beside it"},
        {"TrackBar2", "G", "the label beside it"},
        {"TrackBar3", "B", "the label beside it"},
        {"Edit8", "R", "the letter of the slider above it"},
        {"Edit9", "G", "the letter of the slider above it"},
        {"Edit10", "B", "the letter of the slider above it"},
        {"Edit5", "Имя файла", "the picture's file name"},
        {"SpeedButton1", "Установки по умолчанию", "its hint; it shows only a picture"},
        {"Button1", "Сохранить", "its caption"},
        {"Button2", "Mandelbrot", "its caption"},
        {"RadioButton3", "Julia2", "its caption"},
    };
    for (const Case& c : cases) {
        auto* control = form->findChild<QWidget*>(QString::fromLatin1(c.control));
        ASSERT_NE(control, nullptr) << c.control;
        EXPECT_EQ(SpokenName(control), c.name) << c.control << ": " << c.why;
    }
}

// Screen readers on Linux take a control's label from this relation; for a
// list it is the only place the label appears, since Qt names the list
// after its current text there.
TEST_F(WindowTest, LabelsBesideControlsAreTheirLabelledByRelation) {
    const std::pair<QWidget*, QLabel*> pairs[] = {
        {form->Edit1, form->Label2},     {form->Edit2, form->Label3},
        {form->Edit3, form->Label4},     {form->Edit4, form->Label5},
        {form->TrackBar1, form->Label6}, {form->TrackBar2, form->Label7},
        {form->TrackBar3, form->Label8}, {form->ComboBox2, form->Label9},
    };
    for (const auto& [control, label] : pairs) {
        const auto relations = Accessible(control)->relations(QAccessible::Label);
        ASSERT_EQ(relations.size(), 1) << control->objectName().toStdString();
        EXPECT_EQ(relations.front().first->object(), label) << control->objectName().toStdString();
    }
}

bool TakesInput(QAccessible::Role role) {
    switch (role) {
        case QAccessible::EditableText:
        case QAccessible::ComboBox:
        case QAccessible::Slider:
        case QAccessible::SpinBox:
        case QAccessible::PushButton:
        case QAccessible::RadioButton:
        case QAccessible::CheckBox:
        case QAccessible::ButtonMenu:
            return true;
        default:
            return false;
    }
}

// Walks the tree below `node`; a list counts as one control with its field.
void CollectNameless(QAccessibleInterface* node, int* inputs, QStringList* nameless) {
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (child == nullptr) {
            continue;
        }
        if (TakesInput(child->role())) {
            ++*inputs;
            if (SpokenName(child).isEmpty()) {
                nameless->append(child->object() ? child->object()->objectName() : "?");
            }
        }
        if (child->role() != QAccessible::ComboBox) {
            CollectNameless(child, inputs, nameless);
        }
    }
}

// Catches a control added later without a name, wherever it sits.
TEST_F(WindowTest, NoInputControlInTheTreeIsNameless) {
    int inputs = 0;
    QStringList nameless;
    CollectNameless(Accessible(form.get()), &inputs, &nameless);
    // 10 fields, 2 lists, 3 sliders, 4 push buttons, 3 radio buttons and
    // the picture button at least.
    EXPECT_GE(inputs, 23);
    EXPECT_TRUE(nameless.isEmpty()) << nameless.join(", ").toStdString();
}

// A label made a buddy would underline a letter if its text had a "&": each
// naming label must draw exactly as a plain label of the same text does.
TEST_F(WindowTest, NamingLabelsDrawAsBefore) {
    for (QLabel* label : {form->Label2, form->Label3, form->Label4, form->Label5, form->Label6,
                          form->Label7, form->Label8, form->Label9}) {
        QLabel plain(label->text(), label->parentWidget());
        plain.setFont(label->font());
        plain.setGeometry(label->geometry());
        EXPECT_EQ(label->grab().toImage(), plain.grab().toImage())
            << label->objectName().toStdString();
        EXPECT_FALSE(label->text().contains(u'&')) << label->objectName().toStdString();
    }
}

}  // namespace
}  // namespace fractal::ui::testing
