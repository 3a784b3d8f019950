// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace fractal {

// Threads kept for the sweeps, so that a sweep does not wait for threads to
// start: the first sweep that asks for helpers starts them, later sweeps
// reuse them, and they wait for work in between. Sweeps running at once
// each get their own helpers (the pool grows to the most ever busy at
// once), so one never waits for another. Destroying the pool stops and
// joins every thread; a sweep in progress keeps its helpers until it ends.
class SweepPool {
  public:
    SweepPool() = default;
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
    int32_t Threads();

  private:
    struct Job;
    void Serve();
    // Starts threads until `wanted` are waiting for work, as far as the
    // system allows. Called with the lock held.
    void StartUpTo(int32_t wanted);

    std::mutex lock_;
    std::condition_variable wake_;
    std::vector<Job*> jobs_;  // with helpers still wanted, oldest first
    int32_t waiting_ = 0;     // threads waiting for a job
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

// The pool every sweep of the program shares, destroyed at exit.
SweepPool& SharedSweepPool();

}  // namespace fractal
