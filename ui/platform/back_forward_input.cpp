// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/platform/back_forward_input.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace fractal::ui {

namespace {

Navigation KeyNavigation(const QKeyEvent& key) {
    // The arrows of the number pad carry the keypad flag; they count too.
    if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier) {
        return Navigation::None;
    }
    switch (key.key()) {
        case Qt::Key_Left:
            return Navigation::Back;
        case Qt::Key_Right:
            return Navigation::Forward;
        default:
            return Navigation::None;
    }
}

Navigation ButtonNavigation(const QMouseEvent& mouse) {
    switch (mouse.button()) {
        case Qt::BackButton:
            return Navigation::Back;
        case Qt::ForwardButton:
            return Navigation::Forward;
        default:
            return Navigation::None;
    }
}

bool IsPress(const QEvent& event) {
    return event.type() == QEvent::KeyPress || event.type() == QEvent::MouseButtonPress;
}

}  // namespace

Navigation NavigationOf(const QEvent& event) {
    switch (event.type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            return KeyNavigation(static_cast<const QKeyEvent&>(event));
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return ButtonNavigation(static_cast<const QMouseEvent&>(event));
        default:
            return Navigation::None;
    }
}

BackForwardInput::BackForwardInput(QWidget* window, std::function<void(Navigation)> step)
    : QObject(window), window_(window), step_(std::move(step)) {
    QCoreApplication::instance()->installEventFilter(this);
}

bool BackForwardInput::eventFilter(QObject* watched, QEvent* event) {
    // Events reach the native window first and then the widget; only the
    // widget's copy counts, and only in this window.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || (widget != window_ && !window_->isAncestorOf(widget))) {
        return false;
    }
    const Navigation step = NavigationOf(*event);
    if (step == Navigation::None) {
        return false;
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // Claimed for the key press that follows, ahead of any shortcut.
        event->accept();
        return true;
    }
    if (IsPress(*event)) {
        step_(step);
    }
    return true;
}

}  // namespace fractal::ui
