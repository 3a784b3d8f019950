// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/sweep_pool.h"

#include <algorithm>
#include <system_error>

namespace fractal {

// One call of Run: its body, the helpers it still wants and those running
// it. Lives on the calling thread's stack until they are all done.
struct SweepPool::Job {
    const std::function<void()>* body = nullptr;
    int32_t wanted = 0;
    int32_t running = 0;
    std::condition_variable finished;
};

SweepPool::~SweepPool() {
    {
        const std::lock_guard guard(lock_);
        closing_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) {
        t.join();
    }
}

void SweepPool::Run(int32_t helpers, const std::function<void()>& body) {
    Job job;
    job.body = &body;
    if (helpers > 0) {
        const std::lock_guard guard(lock_);
        job.wanted = helpers;
        jobs_.push_back(&job);
        int32_t wantedByAll = 0;
        for (const Job* j : jobs_) {
            wantedByAll += j->wanted;
        }
        StartUpTo(wantedByAll);
        wake_.notify_all();
    }
    body();
    // The work is done: helpers that did not start need not, and those that
    // did are waited for, as they still write to the caller's picture.
    std::unique_lock guard(lock_);
    job.wanted = 0;
    std::erase(jobs_, &job);
    job.finished.wait(guard, [&] { return job.running == 0; });
}

int32_t SweepPool::Threads() {
    const std::lock_guard guard(lock_);
    return static_cast<int32_t>(threads_.size());
}

void SweepPool::StartUpTo(int32_t wanted) {
    for (int32_t more = wanted - waiting_; more > 0; --more) {
        try {
            threads_.emplace_back([this] { Serve(); });
        } catch (const std::system_error&) {
            return;  // fewer threads only make the sweeps slower
        }
        ++waiting_;
    }
}

void SweepPool::Serve() {
    std::unique_lock guard(lock_);
    while (true) {
        wake_.wait(guard, [&] { return closing_ || !jobs_.empty(); });
        if (closing_) {
            return;
        }
        Job& job = *jobs_.front();
        if (--job.wanted == 0) {
            jobs_.erase(jobs_.begin());
        }
        ++job.running;
        --waiting_;
        guard.unlock();
        (*job.body)();
        guard.lock();
        ++waiting_;
        if (--job.running == 0) {
            job.finished.notify_all();
        }
    }
}

SweepPool& SharedSweepPool() {
    static SweepPool pool;
    return pool;
}

}  // namespace fractal
