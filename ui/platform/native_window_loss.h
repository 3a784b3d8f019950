// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <functional>

class QWidget;

namespace fractal::ui {

// Tells when another program destroys a window's native window under it, as
// an X client may (a window killer, a window manager that misbehaves). Qt
// reports no event then and goes on as if the window were still there, so
// a render would go on with nothing left on screen to cancel or close. Calls
// `lost` once, from the event loop, after the window system has said so.
// Only X11 can do this to a window; elsewhere `lost` is never called.
class NativeWindowLoss : public QObject, public QAbstractNativeEventFilter {
  public:
    NativeWindowLoss(QWidget* window, std::function<void()> lost);
    ~NativeWindowLoss() override;
    NativeWindowLoss(const NativeWindowLoss&) = delete;
    NativeWindowLoss& operator=(const NativeWindowLoss&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    QWidget* window_;
    std::function<void()> lost_;
    bool reported_ = false;
};

}  // namespace fractal::ui
