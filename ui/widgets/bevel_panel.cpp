// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/bevel_panel.h"

#include <QPainter>

namespace fractal::ui {

// Draws a raised panel with an optional centred caption; SetCaption stores the text and requests a
// repaint, and paintEvent later draws it.
BevelPanel::BevelPanel(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
}

void BevelPanel::SetCaption(const QString& caption) {
    caption_ = caption;
    update();
}

void BevelPanel::paintEvent(QPaintEvent* event) {
    // The frame is painted first, so the caption lands on top.
    QFrame::paintEvent(event);
    if (!caption_.isEmpty()) {
        QPainter painter(this);
        painter.drawText(rect(), Qt::AlignCenter, caption_);
    }
}

}  // namespace fractal::ui
