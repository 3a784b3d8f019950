// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/sweep_watcher.h"

namespace fractal {

// The progress line for `done` of `total` columns after `elapsed`, at most
// `width` characters: a bar, the share done, the time so far and an
// estimate of the time left, e.g.
// "[#########           ]  45%  0:12, about 0:15 left".
std::string ProgressText(int64_t done, int64_t total, std::chrono::milliseconds elapsed, int width);

// The progress line of a film, at most `width` characters: the frames
// finished of all, the share of the film done, the time so far and, when
// known, the time left, e.g. "frame 42/300  14%  1:10, about 7:02 left".
std::string FilmProgressText(int32_t finished, int32_t frames, double share,
                             std::optional<std::chrono::milliseconds> left,
                             std::chrono::milliseconds elapsed, int width);

// The line to draw after `elapsed`, at most `width` characters.
using ProgressTextOf = std::function<std::string(std::chrono::milliseconds elapsed, int width)>;

// A one-line progress bar on standard error for a render that lasts: from
// one second after it starts, redrawn in place a few times a second from
// the columns `watcher` counts, and wiped when the object goes away, before
// anything else is printed. Does nothing unless `shown` (standard error is
// a terminal and --quiet was not given).
class ProgressLine {
  public:
    ProgressLine(const SweepWatcher& watcher, int64_t totalColumns, bool shown);
    // The same with the line `text` makes.
    ProgressLine(ProgressTextOf text, bool shown);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Standard error is a terminal: the place for a line redrawn in place.
    static bool StandardErrorIsTerminal();

  private:
    void Draw(const std::string& text);
    void Run();

    const ProgressTextOf text_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    size_t drawnLength_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool ending_ = false;
    std::thread thread_;
};

}  // namespace fractal
