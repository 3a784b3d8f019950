// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

namespace fractal {

namespace {

using std::chrono::milliseconds;

// A job that ends within this first second draws nothing at all.
constexpr milliseconds kQuietStart{1000};
constexpr milliseconds kRedraw{200};
constexpr int kBarWidth = 20;

// 0:07, 12:34, 1:02:03.
std::string Clock(milliseconds time) {
    // Part seconds are dropped: 7999 ms reads 0:07. 3723000 ms is 3723 seconds, so 1 hour, 62 % 60
    // = 2 minutes and 3 seconds: 1:02:03.
    const int64_t seconds = time.count() / 1000;
    char text[32];
    if (seconds >= 3600) {
        std::snprintf(
            text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
            static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    }
    return text;
}

int TerminalWidth() {
    winsize size{};
    // The width is asked for at each draw, so a resized window is followed. 80 stands in when the
    // call fails or reports no columns.
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

// The whole text, however long; write() may take it in pieces.
void WriteAll(const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(STDERR_FILENO, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;  // progress is a courtesy: a lost line changes nothing
        }
        written += static_cast<size_t>(n);
    }
}

// "  1:10, about 7:02 left", or "--:--" for a time left not yet known.
std::string TimesText(milliseconds elapsed, std::optional<milliseconds> left) {
    return "  " + Clock(elapsed) + ", about " + (left ? Clock(*left) : std::string("--:--")) +
           " left";
}

std::string PercentText(double share) {
    char percent[8];
    // The fixed width of three digits keeps the rest of the line from shifting. The share is cut,
    // not rounded, so 100% appears only when the work is complete.
    std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(share * 100));
    return percent;
}

}  // namespace

std::string FilmProgressText(int32_t finished, int32_t frames, double share,
                             std::optional<milliseconds> left, milliseconds elapsed, int width) {
    std::string text = "frame " + std::to_string(finished) + "/" + std::to_string(frames) + "  " +
                       std::to_string(static_cast<int>(std::clamp(share, 0.0, 1.0) * 100)) + "%" +
                       TimesText(elapsed, left);
    // The text is cut to one character less than the width, and min keeps resize from padding a
    // shorter one.
    text.resize(std::min(text.size(), static_cast<size_t>(std::max(width - 1, 0))));
    return text;
}

std::string ProgressText(int64_t done, int64_t total, milliseconds elapsed, int width) {
    const double share =
        total > 0 ? std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0)
                  : 0.0;
    std::optional<milliseconds> left;
    // With nothing done there is no rate to go by, and the division below would be by zero.
    if (done > 0 && total > 0) {
        // Assumes the rest goes at the average speed so far: 25 of 100 done in 10000 ms leaves
        // 10000 * 75 / 25 = 30000 ms.
        left = milliseconds(static_cast<int64_t>(static_cast<double>(elapsed.count()) *
                                                 static_cast<double>(total - done) /
                                                 static_cast<double>(done)));
    }
    const std::string tail = PercentText(share) + TimesText(elapsed, left);
    // One character short of the width, so the line never wraps; a narrow
    // terminal gets a shorter bar, or none.
    const auto room = static_cast<size_t>(std::max(width - 1, 0));
    const size_t frame = tail.size() + 3;  // "[", "] "
    // The comparison comes first because both sizes are unsigned and the difference would wrap.
    // With a 27-character tail, frame is 30: width 80 leaves 49 and the bar gets its full 20,
    // width 40 leaves 9, and width 35 leaves 4, too few for a bar.
    const int bar = room > frame ? std::min(kBarWidth, static_cast<int>(room - frame)) : 0;
    std::string text;
    if (bar >= 5) {
        const auto filled = static_cast<int>(share * bar);
        text.push_back('[');
        text.append(static_cast<size_t>(filled), '#');
        text.append(static_cast<size_t>(bar - filled), ' ');
        text.append("] ");
    }
    text += tail;
    text.resize(std::min(text.size(), room));
    return text;
}

bool ProgressLine::StandardErrorIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

ProgressLine::ProgressLine(const SweepWatcher& watcher, int64_t totalColumns, bool shown)
    : ProgressLine(
          [&watcher, totalColumns](milliseconds elapsed, int width) {
              // The watcher is held by reference and read from the drawing thread, so it must
              // outlive this object. Relaxed order is enough for a count that is only shown.
              return ProgressText(watcher.columnsDone.load(std::memory_order_relaxed), totalColumns,
                                  elapsed, width);
          },
          shown && totalColumns > 0) {}

ProgressLine::ProgressLine(ProgressTextOf text, bool shown) : text_(std::move(text)) {
    if (!shown) {
        return;
    }
    try {
        // Started in the body, once the members Run uses are initialised.
        thread_ = std::thread(&ProgressLine::Run, this);
    } catch (const std::system_error&) {
        // No thread, no progress; the render itself needs none.
    }
}

ProgressLine::~ProgressLine() {
    if (!thread_.joinable()) {
        return;
    }
    {
        // Setting the flag under the mutex keeps it from falling between Run's check and its
        // sleep, where the notification would be lost.
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_one();
    thread_.join();
    // The thread has been joined, so its last length can be read without the lock.
    if (drawnLength_ > 0) {
        std::string wipe = "\r";
        wipe.append(drawnLength_, ' ');
        wipe += '\r';
        WriteAll(wipe);
    }
}

// Each line covers the one before: back to the start, the text, and blanks
// over whatever of the longer previous line would show.
void ProgressLine::Draw(const std::string& text) {
    std::string line = "\r";
    line += text;
    if (text.size() < drawnLength_) {
        line.append(drawnLength_ - text.size(), ' ');
    }
    WriteAll(line);
    // The longest length is kept, so the final wipe covers everything drawn.
    drawnLength_ = std::max(drawnLength_, text.size());
}

void ProgressLine::Run() {
    std::unique_lock lock(mutex_);
    const auto firstDraw = start_ + kQuietStart;
    // True means the end came first, so nothing was drawn. The lock is released only while
    // waiting; the destructor therefore waits for a draw in progress.
    if (wake_.wait_until(lock, firstDraw, [this] { return ending_; })) {
        return;
    }
    do {
        const auto elapsed =
            std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start_);
        Draw(text_(elapsed, TerminalWidth()));
    } while (!wake_.wait_for(lock, kRedraw, [this] { return ending_; }));
}

}  // namespace fractal
