// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/interrupt.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <iterator>

namespace fractal {

namespace {

// Every signal whose default action ends the program and that a user, a
// terminal or a pipe commonly sends: each must leave no temporary file.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
constexpr size_t kSignalCount = std::size(kSignals);

// Lock-free atomics, the only things the handler touches: safe to use from
// a signal handler.
std::atomic<SweepWatcher*> gWatcher{nullptr};
std::atomic<int> gReceived{0};
static_assert(std::atomic<SweepWatcher*>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

struct sigaction gPrevious[kSignalCount];
bool gInstalled[kSignalCount] = {};

void AskToStop(int signal) {
    gReceived.store(signal, std::memory_order_relaxed);
    if (SweepWatcher* watcher = gWatcher.load(std::memory_order_relaxed)) {
        watcher->stopRequested.store(true, std::memory_order_relaxed);
    }
}

}  // namespace

InterruptStopsSweep::InterruptStopsSweep(SweepWatcher& watcher) {
    gWatcher.store(&watcher);
    struct sigaction action {};
    action.sa_handler = AskToStop;
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals) {
        sigaddset(&action.sa_mask, signal);
    }
    // Writes interrupted by the signal carry on; the next signal is fatal.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (size_t i = 0; i < kSignalCount; ++i) {
        struct sigaction previous {};
        sigaction(kSignals[i], nullptr, &previous);
        if (previous.sa_handler == SIG_IGN) {
            continue;
        }
        gInstalled[i] = sigaction(kSignals[i], &action, &gPrevious[i]) == 0;
    }
}

InterruptStopsSweep::~InterruptStopsSweep() {
    for (size_t i = 0; i < kSignalCount; ++i) {
        if (gInstalled[i]) {
            sigaction(kSignals[i], &gPrevious[i], nullptr);
            gInstalled[i] = false;
        }
    }
    gWatcher.store(nullptr);
}

int InterruptStopsSweep::Received() {
    return gReceived.load(std::memory_order_relaxed);
}

void EndBySignal(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
    // Not reached: the default action of each of the signals ends the program.
    std::_Exit(128 + signal);
}

}  // namespace fractal
