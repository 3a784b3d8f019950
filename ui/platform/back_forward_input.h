// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>

class QEvent;
class QWidget;

namespace fractal::ui {

enum class Navigation { None, Back, Forward };

// What an input event asks of the history: Alt+Left and the mouse's back
// button go back, Alt+Right and its forward button go forward. The keys'
// shortcut check counts as theirs, and so do the releases and double clicks
// of those buttons, so that no control sees half of a click.
Navigation NavigationOf(const QEvent& event);

// Takes the back and forward keys and mouse buttons anywhere in one window
// before the control they are meant for, so a field's own Alt+arrow keys and
// the picture's mouse handling never see them. Each key press and button
// press calls `step` once. Installed on the application, since a key goes
// to whichever control has the focus; it goes away with the window.
class BackForwardInput : public QObject {
  public:
    BackForwardInput(QWidget* window, std::function<void(Navigation)> step);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* window_;
    std::function<void(Navigation)> step_;
};

}  // namespace fractal::ui
