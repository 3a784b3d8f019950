// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace fractal {

// What a pool shares with its threads (engine/sweep_pool.cpp).
struct SweepPoolState;

// Threads kept for the sweeps, so that a sweep does not wait for threads to
// start: the first sweep that asks for helpers starts them, later sweeps
// reuse them, and they wait for work in between. Sweeps running at once
// each get their own helpers (the pool grows to the most ever busy at
// once), so one never waits for another.
//
// Destroying the pool stops and joins every waiting thread. A thread still
// busy with a sweep (a program that exits in the middle of a render) is not
// waited for, which could take as long as the render: it is let go, ends
// once its part of that sweep is done, and dies with the process if that
// comes first, as a sweep's threads always did.
class SweepPool {
  public:
    SweepPool();
    ~SweepPool();
    SweepPool(const SweepPool&) = delete;
    SweepPool& operator=(const SweepPool&) = delete;

    // Runs `body` on the calling thread and on up to `helpers` threads of
    // the pool at once, and returns once every one that started it has
    // finished. `body` must not throw and must be able to do all the work
    // alone: helpers that have not started it when the calling thread's
    // run ends are not waited for (the work is done by then), nor are
    // threads the system refuses to start.
    void Run(int32_t helpers, const std::function<void()>& body);

    // Threads the pool holds, busy or waiting.
    int32_t Threads() const;

  private:
    // Shared with the threads, so that one let go at destruction still has
    // it to look at when its sweep ends.
    std::shared_ptr<SweepPoolState> state_;
};

// The pool every sweep of the program shares, destroyed at exit.
SweepPool& SharedSweepPool();

}  // namespace fractal
