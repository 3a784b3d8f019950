// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/platform/background_wait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

namespace fractal::ui {

namespace {

// What a user does to a program: pointing, clicking, typing, dragging.
// Paints, timers, resizes and the window's own activation are not input.
bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::NonClientAreaMouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::NativeGesture:
        case QEvent::Gesture:
            return true;
        default:
            return false;
    }
}

// Takes the application-wide filter off again on every way out of Run.
class FilterInstalled {
  public:
    explicit FilterInstalled(QObject* filter) : filter_(filter) {
        QCoreApplication::instance()->installEventFilter(filter_);
    }
    ~FilterInstalled() { QCoreApplication::instance()->removeEventFilter(filter_); }
    FilterInstalled(const FilterInstalled&) = delete;
    FilterInstalled& operator=(const FilterInstalled&) = delete;

  private:
    QObject* filter_;
};

}  // namespace

BackgroundWait::BackgroundWait(QWidget* window) : window_(window) {}

void BackgroundWait::Run(const std::function<void()>& work, const std::function<void()>& stop,
                         const std::function<void()>& progress) {
    stop_ = stop;
    QEventLoop loop;
    std::exception_ptr failure;
    std::atomic<bool> done{false};
    const auto body = [&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        // Queued, so it is safe from this thread and takes effect even when
        // the work ends before the loop has started.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    };
    std::thread worker;
    try {
        worker = std::thread(body);
    } catch (const std::system_error&) {
        work();
        return;
    }

    QTimer ticker;
    ticker.setInterval(kProgressDelayMs);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ticker.setInterval(kProgressIntervalMs);
        try {
            progress();
        } catch (...) {
            // Progress is a courtesy; the work goes on without it.
        }
    });
    {
        const FilterInstalled filter(this);
        ticker.start();
        loop.exec();
        ticker.stop();
    }
    // The loop also ends when the application is quitting; the work is
    // then not wanted any more.
    if (!done) {
        AskToStop();
    }
    worker.join();
    if (closing_) {
        QMetaObject::invokeMethod(window_, &QWidget::close, Qt::QueuedConnection);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void BackgroundWait::AskToStop() {
    if (!stopAsked_) {
        stopAsked_ = true;
        stop_();
    }
}

bool BackgroundWait::eventFilter(QObject* receiver, QEvent* event) {
    const bool ourWindow = receiver == window_ || receiver == window_->windowHandle();
    if (event->type() == QEvent::Close && ourWindow) {
        event->ignore();
        closing_ = true;
        AskToStop();
        return true;
    }
    if (!IsUserInput(event->type())) {
        return false;
    }
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        AskToStop();
    }
    return true;
}

}  // namespace fractal::ui
