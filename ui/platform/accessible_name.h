// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QLabel;
class QString;
class QWidget;

namespace fractal::ui {

// Names a control for screen readers; nothing drawn changes.
//
// NameByLabel makes `label` the control's buddy, so Qt reports the label as
// the control's "labelled by" relation, and names the control after the
// label's text. The label's text keeps no "&": it shows no underline and
// takes no shortcut.
void NameByLabel(QLabel* label, QWidget* control);

// For a control without a label of its own beside it (named by its hint, or
// by a label that already names its neighbour).
void SetAccessibleName(QWidget* control, const QString& name);

}  // namespace fractal::ui
