// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/sweep_watcher.h"

namespace fractal {

// While it lives, SIGINT (Ctrl-C), SIGTERM, SIGHUP, SIGQUIT and SIGPIPE ask
// `watcher`'s sweep to stop instead of killing the program at once, so that
// the render ends as cancelled and every file it was writing is abandoned
// (a named temporary removed) on the way out. The
// handler only sets the stop flag and notes the signal; the same signal a
// second time acts as it would have. Signals the program was started with
// ignored stay ignored.
class InterruptStopsSweep {
  public:
    explicit InterruptStopsSweep(SweepWatcher& watcher);
    ~InterruptStopsSweep();
    InterruptStopsSweep(const InterruptStopsSweep&) = delete;
    InterruptStopsSweep& operator=(const InterruptStopsSweep&) = delete;

    // The signal that arrived, or 0.
    static int Received();
};

// Ends the program by `signal` with its default action, as if the signal
// had never been caught, so the shell sees an interrupted program (status
// 128 + signal: 130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP).
[[noreturn]] void EndBySignal(int signal);

}  // namespace fractal
