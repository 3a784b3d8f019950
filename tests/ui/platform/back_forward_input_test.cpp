// SPDX-License-Identifier: GPL-3.0-or-later
// The back and forward input alone; the window's history is history_test.cpp.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <memory>

#include "ui/platform/back_forward_input.h"

namespace fractal::ui {
namespace {

// Which events are the history's, and which stay with the controls.
TEST(BackForwardInput, KnowsItsKeysAndButtons) {
    // One row of the table: the label printed on a mismatch, the event, and the navigation it must
    // be read as.
    struct Case {
        const char* why;
        // The base pointer lets key and mouse events share one table, and QEvent's virtual
        // destructor lets each be deleted through it.
        std::unique_ptr<QEvent> event;
        Navigation expected;
    };
    const auto key = [](QEvent::Type type, int k, Qt::KeyboardModifiers m) {
        return std::make_unique<QKeyEvent>(type, k, m);
    };
    // The button is passed twice, as the one that caused the event and as the one held, so a
    // release row differs from its press row in type alone.
    const auto button = [](QEvent::Type type, Qt::MouseButton b) {
        return std::make_unique<QMouseEvent>(type, QPointF(1, 1), QPointF(1, 1), b, b,
                                             Qt::NoModifier);
    };
    // Rows that expect None sit close to a row that matches, so each pins one condition. Alt+Left
    // is Back and stays so with KeypadModifier added, but adding Shift makes it None. Keys and
    // buttons differ on release: letting go of the arrow gives None, while letting go of the back
    // button still gives Back.
    Case cases[] = {
        {"Alt+Left", key(QEvent::KeyPress, Qt::Key_Left, Qt::AltModifier), Navigation::Back},
        {"Alt+Right", key(QEvent::KeyPress, Qt::Key_Right, Qt::AltModifier), Navigation::Forward},
        {"its shortcut check, claimed ahead of the field",
         key(QEvent::ShortcutOverride, Qt::Key_Left, Qt::AltModifier), Navigation::Back},
        {"the number pad's arrow",
         key(QEvent::KeyPress, Qt::Key_Left, Qt::AltModifier | Qt::KeypadModifier),
         Navigation::Back},
        {"a plain arrow moves the cursor", key(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier),
         Navigation::None},
        {"Ctrl+Left moves by words", key(QEvent::KeyPress, Qt::Key_Left, Qt::ControlModifier),
         Navigation::None},
        {"Alt+Shift+Left is not ours",
         key(QEvent::KeyPress, Qt::Key_Left, Qt::AltModifier | Qt::ShiftModifier),
         Navigation::None},
        {"Alt+Up is not ours", key(QEvent::KeyPress, Qt::Key_Up, Qt::AltModifier),
         Navigation::None},
        {"the key's release does nothing", key(QEvent::KeyRelease, Qt::Key_Left, Qt::AltModifier),
         Navigation::None},
        {"back button", button(QEvent::MouseButtonPress, Qt::BackButton), Navigation::Back},
        {"forward button", button(QEvent::MouseButtonPress, Qt::ForwardButton),
         Navigation::Forward},
        {"its release, kept from the picture", button(QEvent::MouseButtonRelease, Qt::BackButton),
         Navigation::Back},
        {"its double click", button(QEvent::MouseButtonDblClick, Qt::ForwardButton),
         Navigation::Forward},
        {"the left button zooms", button(QEvent::MouseButtonPress, Qt::LeftButton),
         Navigation::None},
    };
    // Taken by reference because the unique_ptr makes a row impossible to copy.
    for (const Case& c : cases) {
        // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
        EXPECT_EQ(NavigationOf(*c.event), c.expected) << c.why;
    }
}

}  // namespace
}  // namespace fractal::ui
