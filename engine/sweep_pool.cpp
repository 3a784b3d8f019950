// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/sweep_pool.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace fractal {

namespace {

// One call of Run: its body, the helpers it still wants and those running
// it. Lives on the calling thread's stack until they are all done.
struct Job {
    const std::function<void()>* body = nullptr;
    int32_t wanted = 0;
    int32_t running = 0;
    std::condition_variable finished;
};

}  // namespace

struct SweepPoolState {
    std::mutex lock;
    std::condition_variable wake;
    std::vector<Job*> jobs;  // with helpers still wanted, oldest first
    int32_t waiting = 0;     // threads waiting for a job
    bool closing = false;
    std::vector<std::thread> threads;
    std::vector<bool> busy;  // by thread
};

namespace {

void Serve(const std::shared_ptr<SweepPoolState>& state, size_t self);

}  // namespace

SweepPool::SweepPool() : state_(std::make_shared<SweepPoolState>()) {}

SweepPool::~SweepPool() {
    std::vector<std::thread> waiting;
    {
        const std::lock_guard guard(state_->lock);
        state_->closing = true;
        for (size_t i = 0; i < state_->threads.size(); ++i) {
            if (state_->busy[i]) {
                state_->threads[i].detach();
            } else {
                waiting.push_back(std::move(state_->threads[i]));
            }
        }
        state_->threads.clear();
    }
    state_->wake.notify_all();
    for (std::thread& t : waiting) {
        t.join();
    }
}

namespace {

// Starts threads until `wanted` are waiting for work, as far as the system
// allows. Called with the lock held.
void StartUpTo(const std::shared_ptr<SweepPoolState>& state, int32_t wanted) {
    for (int32_t more = wanted - state->waiting; more > 0; --more) {
        const size_t self = state->threads.size();
        try {
            state->busy.push_back(false);
            state->threads.emplace_back([state, self] { Serve(state, self); });
        } catch (...) {
            // Fewer threads only make the sweeps slower, never different.
            state->busy.resize(state->threads.size());
            return;
        }
        ++state->waiting;
    }
}

void Serve(const std::shared_ptr<SweepPoolState>& state, size_t self) {
    std::unique_lock guard(state->lock);
    while (true) {
        state->wake.wait(guard, [&] { return state->closing || !state->jobs.empty(); });
        if (state->closing) {
            return;
        }
        Job& job = *state->jobs.front();
        if (--job.wanted == 0) {
            state->jobs.erase(state->jobs.begin());
        }
        ++job.running;
        --state->waiting;
        state->busy[self] = true;
        guard.unlock();
        (*job.body)();
        guard.lock();
        if (!state->closing) {
            state->busy[self] = false;
        }
        ++state->waiting;
        if (--job.running == 0) {
            job.finished.notify_all();
        }
    }
}

}  // namespace

void SweepPool::Run(int32_t helpers, const std::function<void()>& body) {
    // A copy, so that a pool destroyed during the run (at exit) leaves its
    // state to the run.
    const std::shared_ptr<SweepPoolState> state = state_;
    Job job;
    job.body = &body;
    if (helpers > 0) {
        {
            const std::lock_guard guard(state->lock);
            job.wanted = helpers;
            state->jobs.push_back(&job);
            int32_t wantedByAll = 0;
            for (const Job* j : state->jobs) {
                wantedByAll += j->wanted;
            }
            StartUpTo(state, wantedByAll);
        }
        // Outside the lock, so that the threads it wakes do not wait for it.
        state->wake.notify_all();
    }
    body();
    // The work is done: helpers that did not start need not, and those that
    // did are waited for, as they still write to the caller's picture.
    std::unique_lock guard(state->lock);
    job.wanted = 0;
    std::erase(state->jobs, &job);
    job.finished.wait(guard, [&] { return job.running == 0; });
}

int32_t SweepPool::Threads() const {
    const std::lock_guard guard(state_->lock);
    return static_cast<int32_t>(state_->threads.size());
}

SweepPool& SharedSweepPool() {
    static SweepPool pool;
    return pool;
}

}  // namespace fractal
