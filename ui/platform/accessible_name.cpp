// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/platform/accessible_name.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace fractal::ui {

void NameByLabel(QLabel* label, QWidget* control) {
    label->setBuddy(control);
    SetAccessibleName(control, label->text());
}

void SetAccessibleName(QWidget* control, const QString& name) {
    control->setAccessibleName(name);
    // An editable list hands the screen reader's focus to its text field,
    // and on Linux Qt names the list itself after its current text, so the
    // field carries the name too.
    if (auto* list = qobject_cast<QComboBox*>(control); list != nullptr && list->lineEdit()) {
        list->lineEdit()->setAccessibleName(name);
    }
}

}  // namespace fractal::ui
