// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/platform/busy_cursor.h"

#include <QApplication>
#include <QCursor>

namespace fractal::ui {

// Qt stacks override cursors, so the constructor pushes one and active_ lets Restore and the
// destructor together pop it only once.
BusyCursor::BusyCursor() {
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyCursor::~BusyCursor() {
    Restore();
}

void BusyCursor::Restore() {
    if (active_) {
        QApplication::restoreOverrideCursor();
        active_ = false;
    }
}

}  // namespace fractal::ui
