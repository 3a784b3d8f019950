// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/platform/native_window_loss.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QWidget>

namespace fractal::ui {

namespace {

// The X server's DestroyNotify for `window`; the top bit of the code only
// marks an event that another client sent.
bool IsDestroyOf(const void* message, WId window) {
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY) {
        return false;
    }
    const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
    return window != 0 && destroyed->window == window;
}

}  // namespace

NativeWindowLoss::NativeWindowLoss(QWidget* window, std::function<void()> lost)
    : QObject(window), window_(window), lost_(std::move(lost)) {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

NativeWindowLoss::~NativeWindowLoss() {
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

// The window's own id only: a window that Qt destroys itself (at the end,
// or to make it again) is no longer the widget's window by then. Qt sees
// the event too; it has nothing of its own to do with it.
bool NativeWindowLoss::nativeEventFilter(const QByteArray& eventType, void* message,
                                         qintptr* /*result*/) {
    if (reported_ || eventType != "xcb_generic_event_t" ||
        !IsDestroyOf(message, window_->internalWinId())) {
        return false;
    }
    reported_ = true;
    // Queued, so that the window is closed from the event loop rather than
    // inside the platform's reading of its events.
    QMetaObject::invokeMethod(
        this, [this] { lost_(); }, Qt::QueuedConnection);
    return false;
}

}  // namespace fractal::ui
