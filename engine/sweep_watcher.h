// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <span>

#include "engine/escape_time.h"
#include "engine/pixel_color.h"

namespace fractal {

// What a caller shares with a running sweep: it watches the sweep's
// progress and may ask it to stop. The caller owns it; it must outlive the
// sweep and serves one sweep (stopRequested is never cleared by the sweep).
struct SweepWatcher {
    // Set from any thread to end the sweep: every thread of it stops before
    // its next point, and a point being iterated stops within a few thousand
    // passes. The sweep sets it too when one of its threads fails, so that
    // the others stop as promptly.
    alignas(64) std::atomic<bool> stopRequested{false};
    // Columns whose every cell is computed, counted as each one ends.
    alignas(64) std::atomic<int32_t> columnsDone{0};
    // Called, when set, with each finished block of a column: `cells` are
    // the colours of rows firstRow to firstRow + cells.size() - 1 of
    // `column`, top to bottom. Every cell of a completed sweep is passed
    // exactly once, before its column counts as done. Runs on the sweep's
    // threads, several at once, so it must be safe to call concurrently;
    // the cells are only valid during the call.
    std::function<void(int32_t column, int32_t firstRow, std::span<const TColor> cells)> onCells;
    // Called, when set, with the escape results of the same blocks, just
    // before onCells gets their colours; the same rules hold.
    std::function<void(int32_t column, int32_t firstRow, std::span<const EscapeResult> results)>
        onResults;
    // Called, when set, once by the sweep's calling thread before it takes
    // its first column, while its other threads already take theirs: other
    // work of the caller's (a film's previous frame into its file) then
    // shares the sweep's threads rather than contending with them for the
    // processors, which leaves cores idle at the sweep's end while a
    // preempted thread finishes its column. Called by every sweep that
    // starts on its cells, even one stopped before its first point; not by
    // one refused before (no cells, beyond the size limit). Must not throw.
    std::function<void()> alongside;
};

// How a sweep ends when a stop was requested and nothing failed: no grid.
// Not a failure the user is told about, so deliberately no Failure.
class SweepCancelled : public std::exception {
  public:
    const char* what() const noexcept override { return "sweep cancelled"; }
};

// Out of line and cold, so that the pass loops that look at a stop flag
// only pay for the load and the branch.
[[noreturn, gnu::cold, gnu::noinline]] inline void ThrowCancelled() {
    throw SweepCancelled();
}

// Throws SweepCancelled once `stop` is set; no flag never stops.
inline void StopIfAsked(const std::atomic<bool>* stop) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) [[unlikely]] {
        ThrowCancelled();
    }
}

// The same for a watcher's stop request; no watcher never stops.
inline void StopIfAsked(const SweepWatcher* watcher) {
    StopIfAsked(watcher != nullptr ? &watcher->stopRequested : nullptr);
}

}  // namespace fractal
