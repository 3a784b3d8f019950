// SPDX-License-Identifier: GPL-3.0-or-later
// A window destroyed by another X client, told by the event the X server
// sends, handed to the application's event filters as the platform does.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QTest>
#include <QWidget>

#include "ui/platform/native_window_loss.h"

namespace fractal::ui {
namespace {

xcb_destroy_notify_event_t DestroyNotify(WId window, uint8_t code = XCB_DESTROY_NOTIFY) {
    xcb_destroy_notify_event_t event{};
    event.response_type = code;
    event.event = static_cast<xcb_window_t>(window);
    event.window = static_cast<xcb_window_t>(window);
    return event;
}

// Hands `event` to the filters as the X11 platform would, then lets the
// queued report through.
void Deliver(xcb_destroy_notify_event_t event, const QByteArray& type = "xcb_generic_event_t") {
    qintptr result = 0;
    QAbstractEventDispatcher::instance()->filterNativeEvent(type, &event, &result);
    QApplication::processEvents();
}

TEST(NativeWindowLoss, OnlyTheDestructionOfItsOwnWindowCounts) {
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const WId id = window.winId();
    ASSERT_NE(id, 0u);
    int lost = 0;
    new NativeWindowLoss(&window, [&lost] { ++lost; });

    struct Case {
        const char* why;
        xcb_destroy_notify_event_t event;
        QByteArray type;
    };
    const Case ignored[] = {
        {"another window destroyed", DestroyNotify(id + 1), "xcb_generic_event_t"},
        {"its window only unmapped", DestroyNotify(id, XCB_UNMAP_NOTIFY), "xcb_generic_event_t"},
        {"not an X11 event", DestroyNotify(id), "windows_generic_MSG"},
    };
    for (const Case& c : ignored) {
        Deliver(c.event, c.type);
        EXPECT_EQ(lost, 0) << c.why;
    }
    // Sent by another client: the code's top bit is set.
    Deliver(DestroyNotify(id, XCB_DESTROY_NOTIFY | 0x80));
    EXPECT_EQ(lost, 1) << "its own window destroyed";
    Deliver(DestroyNotify(id));
    EXPECT_EQ(lost, 1) << "told once";
}

}  // namespace
}  // namespace fractal::ui
