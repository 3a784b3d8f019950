// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/render_sweep.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <span>
#include <stdexcept>
#include <thread>

#include <sched.h>

#include "engine/column_order.h"
#include "engine/failure.h"
#include "engine/pass_lanes.h"
#include "engine/sweep_pool.h"

namespace fractal {

namespace {

// What the threads of one sweep share. Columns are handed out one at a time
// from a counter of ranks in the interleaved column order, because one
// column can cost a thousand times another (the set's interior runs every
// pass, the far outside one or two): fixed shares would leave most threads
// idle while one finishes the interior.
struct SharedSweep {
    SharedSweep(const RenderRequest& r, RowRange b, SweepOrder o, PixelGrid& g, SweepWatcher& w)
        : request(r), rows(b), order(o), grid(g), watcher(w) {}

    const RenderRequest& request;
    const RowRange rows;  // of the whole picture; grid row 0 is rows.first
    const SweepOrder order;
    PixelGrid& grid;
    // Its stop request is the one flag every thread and every point looks
    // at, for the caller's stop and for a failure alike.
    SweepWatcher& watcher;
    // On its own cache line: every thread reads the stop flag before each
    // point, and taking a column must not take that line away from them.
    alignas(64) std::atomic<int32_t> nextRank{0};
    // The first failure, the one raised; a stop is no failure.
    std::mutex failureLock;
    std::exception_ptr failure;
};

bool Stopping(const SharedSweep& shared) {
    return shared.watcher.stopRequested.load(std::memory_order_relaxed);
}

// Cells are coloured into a small block of rows on the stack and copied to
// the grid a block at a time: neighbouring columns share the cache lines of
// the row-major grid, and storing each cell as it is made, while other
// threads store into the same lines, was measured a tenth slower.
constexpr int32_t kRowBlock = 256;

// Rows go to the pass kernel a run at a time, a whole column in pictures of
// up to this height: its lanes only wait for one another at the end of a
// run, and a run's points and results still fit on the stack.
constexpr int32_t kRowRun = 8 * kRowBlock;

// Colours rows first to first + results.size() - 1 of column c into the
// grid, a block at a time, and shows each block to the watcher.
void StoreColumnRun(SharedSweep& shared, int32_t c, int32_t first,
                    std::span<const EscapeResult> results) {
    const auto stride = static_cast<size_t>(shared.request.width);
    std::array<TColor, kRowBlock> block;
    for (size_t done = 0; done < results.size(); done += kRowBlock) {
        const size_t rows = std::min(results.size() - done, static_cast<size_t>(kRowBlock));
        for (size_t i = 0; i < rows; ++i) {
            block[i] = PixelColor(results[done + i], shared.request.factors);
        }
        const auto row = static_cast<int32_t>(first + static_cast<int32_t>(done));
        if (shared.watcher.onResults) {
            shared.watcher.onResults(c, row, results.subspan(done, rows));
        }
        TColor* cell = shared.grid.cells.data() +
                       static_cast<size_t>(row - shared.rows.first) * stride +
                       static_cast<size_t>(c);
        for (size_t i = 0; i < rows; ++i) {
            *cell = block[i];
            cell += stride;
        }
        if (shared.watcher.onCells) {
            shared.watcher.onCells(c, row, std::span<const TColor>(block.data(), rows));
        }
    }
}

// A thread's room for one run of a column's points and results, made once
// a sweep rather than once a column: its elements start zeroed, and zeroing
// 80 KiB for every column was measured at 3 % of a Julia render.
struct RunRoom {
    std::array<PlanePoint, kRowRun> points;
    std::array<EscapeResult, kRowRun> results;
};

void SweepColumn(SharedSweep& shared, int32_t c, RunRoom& room) {
    const RenderRequest& request = shared.request;
    const PlanePoint constant{request.C_real, request.C_imag};
    const std::atomic<bool>* stop = &shared.watcher.stopRequested;
    const Extended x = ColumnToX(request.view, c, request.width);
    std::array<PlanePoint, kRowRun>& points = room.points;
    std::array<EscapeResult, kRowRun>& results = room.results;
    const int32_t end = shared.rows.first + shared.rows.count;
    for (int32_t first = shared.rows.first; first < end; first += kRowRun) {
        const auto rows = static_cast<size_t>(std::min(kRowRun, end - first));
        if (Stopping(shared)) {
            return;
        }
        for (size_t i = 0; i < rows; ++i) {
            points[i] = {x, RowToY(request.view, first + static_cast<int32_t>(i), request.height)};
        }
        const std::span<EscapeResult> run = std::span(results).first(rows);
        IteratePoints(request.kind, std::span(points).first(rows), constant, request.MaxIterations,
                      request.EscapeLimit, run, stop);
        StoreColumnRun(shared, c, first, run);
    }
    shared.watcher.columnsDone.fetch_add(1, std::memory_order_release);
}

// The body of every thread of a sweep, the calling one included. Nothing
// may leave a thread as an exception, so the first failure is kept for the
// calling thread to raise once all have finished, and it stops the others.
void TakeColumns(SharedSweep& shared) noexcept {
    try {
        const int32_t width = shared.request.width;
        RunRoom room;
        while (!Stopping(shared)) {
            const int32_t rank = shared.nextRank.fetch_add(1, std::memory_order_relaxed);
            if (rank >= width) {
                return;
            }
            SweepColumn(shared,
                        shared.order == SweepOrder::Interleaved ? ColumnAtRank(rank, width) : rank,
                        room);
        }
    } catch (const SweepCancelled&) {
        // A point stopped by the stop request; the sweep ends as cancelled.
    } catch (...) {
        const std::lock_guard lock(shared.failureLock);
        if (!shared.failure) {
            shared.failure = std::current_exception();
        }
        shared.watcher.stopRequested.store(true, std::memory_order_relaxed);
    }
}

// Runs TakeColumns on the calling thread and on up to helpers threads of
// the shared pool, which after the first sweep are already running: a
// sweep of a few milliseconds no longer waits for its threads to start.
// When the system refuses threads, the ones there are do all the work.
void RunOnThreads(SharedSweep& shared, int32_t helpers) {
    const std::thread::id caller = std::this_thread::get_id();
    const std::function<void()>& alongside = shared.watcher.alongside;
    SharedSweepPool().Run(helpers, [&shared, &alongside, caller] {
        if (alongside && std::this_thread::get_id() == caller) {
            alongside();
        }
        TakeColumns(shared);
    });
}

}  // namespace

bool PictureFits(int32_t width, int32_t height) {
    return width > 0 && height > 0 && int64_t{width} * int64_t{height} <= kMaxPictureCells;
}

int32_t HardwareThreads() {
    // The processors this process may run on, as nproc counts them: under
    // taskset, a container's CPU set or a Slurm allocation that is fewer than
    // the machine has, and threads beyond them would only take turns.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        return std::max(1, CPU_COUNT(&allowed));
    }
    return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

PixelGrid RenderSweep(const RenderRequest& request) {
    return RenderSweep(request, HardwareThreads());
}

PixelGrid RenderSweep(const RenderRequest& request, int32_t threads) {
    return RenderSweep(request, threads, nullptr);
}

PixelGrid RenderSweep(const RenderRequest& request, int32_t threads, SweepWatcher* watcher) {
    return RenderRows(request, RowRange{0, request.height}, threads, watcher);
}

PixelGrid RenderRows(const RenderRequest& request, RowRange rows, int32_t threads,
                     SweepWatcher* watcher) {
    return RenderRowsInOrder(request, rows, threads, watcher, SweepOrder::Interleaved);
}

PixelGrid RenderRowsInOrder(const RenderRequest& request, RowRange rows, int32_t threads,
                            SweepWatcher* watcher, SweepOrder order) {
    PixelGrid grid;
    grid.width = request.width;
    grid.height = rows.count;
    if (request.width <= 0 || rows.count <= 0) {
        StopIfAsked(watcher);
        return grid;
    }
    if (rows.first < 0 || rows.first > request.height - rows.count) {
        throw std::invalid_argument("RenderRows: the rows lie outside the picture");
    }
    if (!PictureFits(request.width, rows.count)) {
        throw OutOfSystemResources();
    }
    try {
        grid.cells.resize(static_cast<size_t>(request.width) * static_cast<size_t>(rows.count));
    } catch (const std::bad_alloc&) {
        throw OutOfSystemResources();
    }
    SweepWatcher unwatched;
    SharedSweep shared{request, rows, order, grid, watcher != nullptr ? *watcher : unwatched};
    RunOnThreads(shared, std::clamp(threads, 1, request.width) - 1);
    if (shared.failure) {
        std::rethrow_exception(shared.failure);
    }
    // Also after the last column: a caller that asked for a stop gets none
    // of the grid, whenever it asked.
    StopIfAsked(watcher);
    return grid;
}

}  // namespace fractal
