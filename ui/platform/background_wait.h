// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace fractal::ui {

// Runs long work off the GUI thread while an event handler waits for it in
// a local event loop. The window keeps painting, but takes no input: every
// click, key, wheel turn and drag anywhere in the program is dropped, not
// kept for later, so no other handler runs. Two things get through: Esc,
// and closing `window`; each asks the work to stop. A close is held back
// until the handler has returned and is then made again, so the window
// closes (and the program ends) once the work has stopped. One object
// serves one wait: StopAsked and Closing keep what happened during it.
class BackgroundWait : public QObject {
  public:
    // Progress begins this long after the work starts...
    static constexpr int kProgressDelayMs = 250;
    // ...and is then shown again this often.
    static constexpr int kProgressIntervalMs = 100;

    explicit BackgroundWait(QWidget* window);

    // Runs `work` on a thread of its own and returns when it has ended,
    // raising on this thread whatever it raised. `stop` runs on this thread
    // at the first Esc or close; `progress` runs on this thread at the
    // times above while the work lasts (a failure inside it is dropped).
    // Neither may touch what `work` is writing. When no thread can be had,
    // the work runs here, with the window still for its whole length.
    void Run(const std::function<void()>& work, const std::function<void()>& stop,
             const std::function<void()>& progress);

    // Esc was pressed or the window closed during the wait.
    bool StopAsked() const { return stopAsked_; }
    // The window was closed during the wait and will close once control
    // is back in the application's event loop.
    bool Closing() const { return closing_; }

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

  private:
    void AskToStop();

    QWidget* window_;
    std::function<void()> stop_;
    bool stopAsked_ = false;
    bool closing_ = false;
};

}  // namespace fractal::ui
