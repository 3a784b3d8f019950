// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/sweep_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "engine/default_request.h"
#include "engine/failure.h"
#include "engine/render_sweep.h"
#include "engine/sweep_watcher.h"

namespace fractal {
namespace {

// Threads of this process, as the kernel lists them.
int32_t ThreadsOfThisProcess() {
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<int32_t>(std::distance(begin(tasks), end(tasks)));
}

// The thread count once it has come down to `expected`, or as it stands
// after five seconds. A joined thread can stay listed in /proc for a moment
// after its join returns (the kernel wakes the joiner before it unlists the
// thread); a thread that keeps running never leaves the list.
int32_t ThreadsOnceDownTo(int32_t expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int32_t threads = ThreadsOfThisProcess();
    while (threads > expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        threads = ThreadsOfThisProcess();
    }
    return threads;
}

// Runs one job that holds `helpers` + 1 threads at once: each waits until
// all have arrived (so none can run the job twice), and the set of their
// ids is returned. Bounded, so that a pool that never starts its helpers
// fails instead of hanging.
std::set<std::thread::id> RunWithEveryHelperAtOnce(SweepPool& pool, int32_t helpers) {
    std::mutex lock;
    std::set<std::thread::id> ids;
    std::atomic<int32_t> arrived{0};
    pool.Run(helpers, [&] {
        {
            const std::lock_guard guard(lock);
            ids.insert(std::this_thread::get_id());
        }
        ++arrived;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (arrived < helpers + 1 && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::yield();
        }
    });
    return ids;
}

TEST(SweepPool, KeepsItsThreadsBetweenRunsAndLeavesNoneBehind) {
    const int32_t before = ThreadsOfThisProcess();
    {
        SweepPool pool;
        EXPECT_EQ(pool.Threads(), 0) << "no thread before the first run";
        const std::set<std::thread::id> first = RunWithEveryHelperAtOnce(pool, 3);
        EXPECT_EQ(first.size(), 4u) << "the caller and three helpers, each once";
        EXPECT_EQ(pool.Threads(), 3);
        EXPECT_EQ(ThreadsOfThisProcess(), before + 3);
        const std::set<std::thread::id> again = RunWithEveryHelperAtOnce(pool, 3);
        EXPECT_EQ(again, first) << "the same threads serve the next run";
        EXPECT_EQ(pool.Threads(), 3) << "none started anew";
        (void)RunWithEveryHelperAtOnce(pool, 5);
        EXPECT_EQ(pool.Threads(), 5) << "grown to the largest run";
        (void)RunWithEveryHelperAtOnce(pool, 0);
        EXPECT_EQ(pool.Threads(), 5);
    }
    EXPECT_EQ(ThreadsOnceDownTo(before), before) << "every thread joined with the pool";
}

TEST(SweepPool, RunsAtOnceEachGetTheirOwnHelpers) {
    SweepPool pool;
    // The second run starts while the first holds all its helpers: it must
    // not wait for them.
    std::set<std::thread::id> inner;
    std::atomic<bool> innerDone{false};
    std::atomic<int32_t> arrived{0};
    pool.Run(2, [&] {
        if (arrived++ == 0) {
            inner = RunWithEveryHelperAtOnce(pool, 2);
            innerDone = true;
        }
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!innerDone && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::yield();
        }
    });
    EXPECT_EQ(inner.size(), 3u);
    EXPECT_TRUE(innerDone);
    EXPECT_GE(pool.Threads(), 4);
}

TEST(SweepPool, DestroyedDuringARunItDoesNotWaitForItsBusyHelper) {
    // A program that exits in the middle of a render: the pool's end must
    // not wait for the render's end.
    auto pool = std::make_unique<SweepPool>();
    SweepPool* const running = pool.get();
    std::atomic<int32_t> started{0};
    std::atomic<bool> release{false};
    std::thread caller([&] {
        running->Run(1, [&] {
            ++started;
            while (!release) {
                std::this_thread::yield();
            }
        });
    });
    while (started < 2) {
        std::this_thread::yield();
    }
    auto destroyed = std::async(std::launch::async, [&] { pool.reset(); });
    const bool promptly = destroyed.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    release = true;
    destroyed.get();
    caller.join();
    EXPECT_TRUE(promptly) << "the pool waited for a helper still busy with a run";
}

TEST(SweepPool, SharedPoolSurvivesAFailureAndAStopAndKeepsItsThreads) {
    const int32_t threads = std::max(HardwareThreads(), 3);
    const RenderRequest normal = DefaultRequest(FractalKind::Mandelbrot, 64, 40, 200);
    const PixelGrid alone = RenderSweep(normal, 1);
    (void)RenderSweep(normal, threads);
    const int32_t pooled = SharedSweepPool().Threads();
    const int32_t running = ThreadsOfThisProcess();
    ASSERT_GE(pooled, threads - 1);

    RenderRequest overflowing = normal;
    overflowing.view = MappingOf({-1.1e2466L, 1.1e2466L, 0, 1});
    EXPECT_THROW((void)RenderSweep(overflowing, threads), Failure);

    SweepWatcher watcher;
    watcher.onCells = [&](int32_t, int32_t, std::span<const TColor>) {
        watcher.stopRequested = true;
    };
    EXPECT_THROW((void)RenderSweep(normal, threads, &watcher), SweepCancelled);

    EXPECT_EQ(RenderSweep(normal, threads).cells, alone.cells);
    EXPECT_EQ(SharedSweepPool().Threads(), pooled) << "the same threads, none lost or added";
    EXPECT_EQ(ThreadsOfThisProcess(), running);
}

// Checked at exit, after the shared pool is destroyed (it was made after
// this was registered, so it is destroyed first): the process is down to
// its one thread.
void ExitWithTheThreadCount() {
    std::_Exit(ThreadsOnceDownTo(1) == 1 ? 0 : 1);
}

TEST(SweepPoolDeathTest, NothingOfTheSharedPoolRunsAtExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(ExitWithTheThreadCount);
            (void)RenderSweep(DefaultRequest(FractalKind::Julia, 40, 10, 50), 4);
            std::exit(2);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace fractal
