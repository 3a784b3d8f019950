// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/pass_lanes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include "engine/escape_time_plain.h"
#include "engine/failure.h"
#include "engine/pass_lanes_layout.h"
#include "engine/sweep_watcher.h"

// engine/pass_lanes.S: runs up to `rounds` rounds of one pass in each of
// the LANE_COUNT lanes and returns the first event (pass_lanes_layout.h).
// Every kernel runs at least one round whatever `rounds` is (they count it
// down after a round), so it must be 1 or more. The three forms differ in
// how a pass finds the constant: each lane's own, c's real part shared by
// every point of the run, all of c shared (LaneForm).
extern "C" uint32_t fractal_run_pass_lanes(void* lanes, uint64_t boundBits, int64_t rounds);
extern "C" uint32_t fractal_run_pass_lanes_shared_re(void* lanes, uint64_t boundBits,
                                                     int64_t rounds);
extern "C" uint32_t fractal_run_pass_lanes_shared_c(void* lanes, uint64_t boundBits,
                                                    int64_t rounds);
// engine/pass_lanes_cubic.S: the same for the cubic map in the first
// CUBIC_LANE_COUNT lanes.
extern "C" uint32_t fractal_run_cubic_lanes(void* lanes, uint64_t boundBits, int64_t rounds);

namespace fractal {

namespace {

// One lane of the kernel: a point in flight, or an idle one. The cubic
// kernel keeps the iterate's Re in D and its Im in T5.
struct alignas(64) PassLane {
    Extended D = 0;   // the next pass's X*X - Y*Y
    Extended T5 = 0;  // the next pass's (X*2)*Y
    Extended S = 0;   // written when the kernel is unsure of a pass
    Extended savedD = 0;
    Extended savedT5 = 0;
    uint64_t sBits = 0;
    uint64_t savedSBits = 0;
    int64_t left = 0;
    int64_t windowLeft = 0;
    int64_t window = 0;
    int64_t savedLeft = 0;
    const struct PassPoint* point = nullptr;
    int64_t idle = 0;  // nonzero: no point; the kernel skips the lane
};

// A point prepared for a lane: its constant in both forms and the state
// its first pass reads (for the cubic map, the starting iterate in D and
// T5, and no constant).
struct PassPoint {
    Extended cR = 0;
    Extended cI = 0;
    Extended D = 0;
    Extended T5 = 0;
    double cRHi = 0;
    double cRLo = 0;
    double cIHi = 0;
    double cILo = 0;
    uint64_t index = 0;  // in the batch
};

// The lanes and what they share; the kernel finds the run after the lanes.
struct alignas(64) PassRun {
    std::array<PassLane, LANE_COUNT> lanes;
    Extended bound = 0;
    const PassPoint* next = nullptr;
    const PassPoint* end = nullptr;
    EscapeResult* results = nullptr;
    int64_t passes = 0;
    const PassPoint* idle = nullptr;
    int64_t busy = 0;
    uint64_t escapeBits = 0;
    // The shared part of the constant in the shared forms, as two doubles.
    double cRHi = 0;
    double cRLo = 0;
    double cIHi = 0;
    double cILo = 0;
    int64_t resume = 0;  // the lane the kernel's next call starts with
};

static_assert(sizeof(PassLane) == LANE_BYTES && sizeof(PassPoint) == POINT_BYTES);
static_assert(offsetof(PassLane, D) == LANE_D && offsetof(PassLane, T5) == LANE_T5 &&
              offsetof(PassLane, S) == LANE_S && offsetof(PassLane, savedD) == LANE_SAVED_D &&
              offsetof(PassLane, savedT5) == LANE_SAVED_T5 &&
              offsetof(PassLane, sBits) == LANE_S_BITS &&
              offsetof(PassLane, savedSBits) == LANE_SAVED_S_BITS &&
              offsetof(PassLane, left) == LANE_LEFT &&
              offsetof(PassLane, windowLeft) == LANE_WINDOW_LEFT &&
              offsetof(PassLane, window) == LANE_WINDOW &&
              offsetof(PassLane, savedLeft) == LANE_SAVED_LEFT &&
              offsetof(PassLane, point) == LANE_POINT && offsetof(PassLane, idle) == LANE_IDLE);
static_assert(offsetof(PassPoint, cR) == POINT_CR && offsetof(PassPoint, cI) == POINT_CI &&
              offsetof(PassPoint, D) == POINT_D && offsetof(PassPoint, T5) == POINT_T5 &&
              offsetof(PassPoint, cRHi) == POINT_CR_HI &&
              offsetof(PassPoint, cRLo) == POINT_CR_LO &&
              offsetof(PassPoint, cIHi) == POINT_CI_HI &&
              offsetof(PassPoint, cILo) == POINT_CI_LO &&
              offsetof(PassPoint, index) == POINT_INDEX);
static_assert(offsetof(PassRun, bound) == RUN_OFFSET + RUN_BOUND &&
              offsetof(PassRun, next) == RUN_OFFSET + RUN_NEXT &&
              offsetof(PassRun, end) == RUN_OFFSET + RUN_END &&
              offsetof(PassRun, results) == RUN_OFFSET + RUN_RESULTS &&
              offsetof(PassRun, passes) == RUN_OFFSET + RUN_PASSES &&
              offsetof(PassRun, idle) == RUN_OFFSET + RUN_IDLE &&
              offsetof(PassRun, busy) == RUN_OFFSET + RUN_BUSY &&
              offsetof(PassRun, escapeBits) == RUN_OFFSET + RUN_ESCAPE_BITS &&
              offsetof(PassRun, cRHi) == RUN_OFFSET + RUN_CR_HI &&
              offsetof(PassRun, cRLo) == RUN_OFFSET + RUN_CR_LO &&
              offsetof(PassRun, cIHi) == RUN_OFFSET + RUN_CI_HI &&
              offsetof(PassRun, cILo) == RUN_OFFSET + RUN_CI_LO &&
              offsetof(PassRun, resume) == RUN_OFFSET + RUN_RESUME);
static_assert(sizeof(EscapeResult) == RESULT_BYTES &&
              offsetof(EscapeResult, EscapeCount) == RESULT_COUNT &&
              offsetof(EscapeResult, Escaped) == RESULT_ESCAPED && sizeof(bool) == 1);

// No S of a pass that reaches the repeat test has these bits (they are a
// NaN's, and NaNs leave by the escape test first), so a lane with nothing
// saved never finds a candidate.
constexpr uint64_t kNothingSaved = ~uint64_t{0};
static_assert(kNothingSaved == static_cast<uint64_t>(NOTHING_SAVED));
// Rounds of the kernel between two returns at most, and so between two
// looks at the stop request.
constexpr int64_t kRoundsPerCall = kPassesBetweenStopChecks;
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();
static_assert(kNever == NEVER);
static_assert(std::bit_cast<uint64_t>(std::numeric_limits<double>::infinity()) == DOUBLE_INF_BITS);
static_assert(RESULT_BYTES == 1 << RESULT_BYTES_LOG2);

// 64-bit precision, round to nearest, every exception masked.
constexpr uint16_t kKernelControlWord = 0x037F;

// Sets the kernel's control word for the life of the object and gives the
// caller's back on every path.
class ControlWordScope {
  public:
    ControlWordScope() {
        __asm__ volatile("fnstcw %0" : "=m"(saved_) : : "memory");
        if (saved_ != kKernelControlWord) {
            __asm__ volatile("fldcw %0" : : "m"(kKernelControlWord) : "memory");
        }
    }
    ~ControlWordScope() {
        if (saved_ != kKernelControlWord) {
            __asm__ volatile("fldcw %0" : : "m"(saved_) : "memory");
        }
    }
    ControlWordScope(const ControlWordScope&) = delete;
    ControlWordScope& operator=(const ControlWordScope&) = delete;

  private:
    uint16_t saved_ = 0;
};

bool SameBits(Extended a, Extended b) {
    // The ten bytes of the value; the rest of the object is padding.
    return std::memcmp(&a, &b, 10) == 0;
}

// hi + lo equal to v bit for bit, each exact as a double, or false when v
// has no such pair (beyond the double range, or too small for lo to keep
// its bits).
bool Split(Extended v, double& hi, double& lo) {
    if (!(std::fabs(v) <= DBL_MAX)) {
        return false;
    }
    hi = static_cast<double>(v);
    // v - hi is exact (hi is v rounded, so within a factor 2 of it). A zero
    // part is split into two zeros of its sign, so that their sum keeps it.
    const Extended rest = v - static_cast<Extended>(hi);
    lo = v == 0 ? hi : static_cast<double>(rest);
    if (static_cast<Extended>(lo) != rest) {
        return false;
    }
    return SameBits(static_cast<Extended>(hi) + static_cast<Extended>(lo), v);
}

// The bits of the largest double not above the bound (bound >= 0).
uint64_t BoundBits(Extended bound) {
    double b = DBL_MAX;
    if (std::isinf(bound)) {
        b = std::numeric_limits<double>::infinity();
    } else if (bound <= DBL_MAX) {
        b = static_cast<double>(bound);
        if (static_cast<Extended>(b) > bound) {
            b = std::nextafter(b, 0.0);
        }
    }
    if (b == 0) {
        b = 0.0;  // +0 whatever the bound's sign
    }
    return std::bit_cast<uint64_t>(b);
}

// The bits of the least double not below the bound (bound >= 0), or +inf's
// when no finite double is: an S whose double lies above it certainly
// lies above the bound.
uint64_t EscapeBits(Extended bound) {
    if (!(bound <= DBL_MAX)) {
        return std::bit_cast<uint64_t>(std::numeric_limits<double>::infinity());
    }
    double u = static_cast<double>(bound);
    if (static_cast<Extended>(u) < bound) {
        u = std::nextafter(u, std::numeric_limits<double>::infinity());
    }
    if (u == 0) {
        u = 0.0;  // +0 whatever the bound's sign
    }
    return std::bit_cast<uint64_t>(u);
}

struct Batch {
    FractalKind kind;
    std::span<const PlanePoint> points;
    PlanePoint constant;
    int32_t MaxIterations;
    Extended bound;
    std::span<EscapeResult> results;
    const std::atomic<bool>* stop;
};

EscapeResult OnePoint(const Batch& batch, PlanePoint point) {
    return IteratePointWithBound(batch.kind, point, batch.constant, batch.MaxIterations,
                                 batch.bound, batch.stop);
}

// Prepares point i for a lane, or returns false when its constant does not
// split into doubles.
bool Prepare(const Batch& batch, size_t i, PassPoint& p) {
    p.index = i;
    if (batch.kind == FractalKind::Julia2) {
        p.D = batch.points[i].Re;
        p.T5 = batch.points[i].Im;
        return true;
    }
    const bool mandelbrot = batch.kind == FractalKind::Mandelbrot;
    const PlanePoint start = mandelbrot ? PlanePoint{0.0L, 0.0L} : batch.points[i];
    const PlanePoint c = mandelbrot ? batch.points[i] : batch.constant;
    if (!Split(c.Re, p.cRHi, p.cRLo) || !Split(c.Im, p.cIHi, p.cILo)) {
        return false;
    }
    p.cR = c.Re;
    p.cI = c.Im;
    // The first pass's t3 and t5, as the one-point loop computes them.
    const Extended t1 = start.Re * start.Re;
    const Extended t2 = start.Im * start.Im;
    p.D = t1 - t2;
    const Extended t4 = start.Re * 2;
    p.T5 = t4 * start.Im;
    return true;
}

// The points of a batch going through the lanes of the kind's kernel. The
// kernel itself hands each lane the next point as soon as its own is done,
// stores the results of points that reach their cap or certainly escape,
// and idles a lane on a point that never leaves (0 with constant 0, S = 0
// below every bound the kernel takes) once none is left; it returns for
// everything else, which the driver decides here.
class LaneRun {
  public:
    LaneRun(const Batch& batch, LaneForm form, std::span<const PassPoint> points)
        : batch_(batch),
          boundBits_(BoundBits(batch.bound)),
          cubic_(form == LaneForm::Cubic),
          kernel_(KernelOf(form)) {
        if (!points.empty()) {
            // Every point shares the part in a shared form, so any one's
            // doubles are those of all.
            run_.cRHi = points.front().cRHi;
            run_.cRLo = points.front().cRLo;
            run_.cIHi = points.front().cIHi;
            run_.cILo = points.front().cILo;
        }
        run_.bound = batch.bound;
        run_.escapeBits = EscapeBits(batch.bound);
        run_.next = points.data();
        run_.end = points.data() + points.size();
        run_.results = batch.results.data();
        run_.passes = int64_t{batch.MaxIterations} + 1;
        run_.idle = &idle_;
        const size_t used = cubic_ ? CUBIC_LANE_COUNT : LANE_COUNT;
        for (size_t i = 0; i < run_.lanes.size(); ++i) {
            if (i < used) {
                Take(run_.lanes[i]);
            } else {
                Idle(run_.lanes[i]);
            }
        }
    }

    void Run() {
        while (run_.busy > 0) {
            const uint32_t event = kernel_(&run_, boundBits_, kRoundsPerCall);
            PassLane& lane = run_.lanes[event >> EVENT_LANE_SHIFT];
            switch (event & ((1u << EVENT_LANE_SHIFT) - 1)) {
                case EVENT_UNSURE:
                    Unsure(lane);
                    break;
                case EVENT_REPEAT:
                    Repeat(lane);
                    break;
                case EVENT_DONE:
                    return;
                default:
                    break;
            }
            // At most kRoundsPerCall passes of each lane since the last look.
            StopIfAsked(batch_.stop);
        }
    }

  private:
    using Kernel = uint32_t (*)(void*, uint64_t, int64_t);

    static Kernel KernelOf(LaneForm form) {
        switch (form) {
            case LaneForm::SharedRe:
                return fractal_run_pass_lanes_shared_re;
            case LaneForm::SharedConstant:
                return fractal_run_pass_lanes_shared_c;
            case LaneForm::Cubic:
                return fractal_run_cubic_lanes;
            case LaneForm::EachLane:
                break;
        }
        return fractal_run_pass_lanes;
    }

    // What the kernel does when a lane's point is done, on the C++ side.
    void Take(PassLane& lane) {
        if (run_.next == run_.end) {
            Idle(lane);
            return;
        }
        lane.savedSBits = kNothingSaved;
        lane.idle = 0;
        lane.point = run_.next++;
        lane.D = lane.point->D;
        lane.T5 = lane.point->T5;
        lane.left = run_.passes;
        lane.windowLeft = PASSES_BEFORE_SEARCH;
        lane.window = 1;
        ++run_.busy;
    }

    void Idle(PassLane& lane) {
        lane.savedSBits = kNothingSaved;
        lane.idle = 1;
        lane.point = &idle_;
        lane.D = 0;
        lane.T5 = 0;
        lane.left = kNever;
        lane.windowLeft = kNever;
    }

    void Finish(PassLane& lane, int64_t count, Extended S) {
        // As the one-point loop ends: an S that is not finite is an overflow.
        if (!std::isfinite(S)) {
            throw FloatingOverflow();
        }
        batch_.results[lane.point->index] = {static_cast<uint32_t>(count), S >= batch_.bound};
        --run_.busy;
        Take(lane);
    }

    // The kernel stored the pass's S whole: decide exactly.
    void Unsure(PassLane& lane) {
        const Extended S = lane.S;
        if (!(S <= batch_.bound)) {
            Finish(lane, run_.passes - lane.left, S);
        } else if (--lane.left == 0) {
            Finish(lane, run_.passes, S);
        } else {
            Search(lane);
        }
    }

    // The kernel's repeat search for a pass that counted here: an orbit
    // whose every S lies within a double's rounding of the bound (the
    // cycle 2, -2 of the cubic map under bound 4) never counts a pass in
    // the kernel, and would otherwise run all its passes through here.
    void Search(PassLane& lane) {
        if (lane.savedSBits != kNothingSaved && lane.D == lane.savedD && lane.T5 == lane.savedT5) {
            Repeat(lane);
            return;
        }
        if (--lane.windowLeft == 0) {
            lane.savedD = lane.D;
            lane.savedT5 = lane.T5;
            lane.savedSBits = lane.sBits;
            lane.savedLeft = lane.left;
            lane.windowLeft = lane.window;
            lane.window *= 2;
        }
    }

    // The state equals the saved one in value. Equal in value is enough
    // (escape_time.cpp shows why for the iterate, which is the cubic
    // lanes' state; D and T5 are all a quadratic pass reads besides the
    // constant, so equal states give equal iterates from the next pass on). The passes since the
    // save all counted, so every later pass counts too, and the last one leaves the S of the pass a
    // whole number of periods back.
    void Repeat(PassLane& lane) {
        const int64_t period = lane.savedLeft - lane.left;
        const int64_t more = lane.left % period;
        if (cubic_) {
            // The lane holds the iterate, whose S is the last pass's when
            // the remaining passes are whole periods.
            Finish(lane, run_.passes,
                   SquaredModulusAfterPasses(FractalKind::Julia2, {lane.D, lane.T5}, {}, more));
            return;
        }
        // The lane holds the next pass's D and T5, which with the constant
        // make the next iterate; with no passes left over, S of the current
        // pass is that of the pass a period later.
        const PlanePoint c{lane.point->cR, lane.point->cI};
        const PlanePoint next{lane.D + c.Re, lane.T5 + c.Im};
        const int64_t ahead = more == 0 ? period : more;
        Finish(lane, run_.passes, SquaredModulusAfterPasses(batch_.kind, next, c, ahead - 1));
    }

    const Batch& batch_;
    const uint64_t boundBits_;
    const bool cubic_;
    const Kernel kernel_;
    PassRun run_;
    PassPoint idle_;
};

bool KernelServes(const Batch& batch) {
    return batch.MaxIterations >= 0 && batch.bound >= 0 && BoundBits(batch.bound) != 0;
}

// Out of line, so that no arithmetic of it moves outside the control word
// scope around the call.
[[gnu::noinline]] size_t IterateBatch(const Batch& batch) {
    const size_t n = batch.points.size();
    if (!KernelServes(batch)) {
        for (size_t i = 0; i < n; ++i) {
            batch.results[i] = OnePoint(batch, batch.points[i]);
        }
        return 0;
    }
    std::vector<PassPoint> prepared(n);
    size_t inLanes = 0;
    for (size_t i = 0; i < n; ++i) {
        if (Prepare(batch, i, prepared[inLanes])) {
            ++inLanes;
        } else {
            batch.results[i] = OnePoint(batch, batch.points[i]);
        }
    }
    LaneRun(batch, LaneFormFor(batch.kind, batch.points), std::span(prepared).first(inLanes)).Run();
    return inLanes;
}

}  // namespace

LaneForm LaneFormFor(FractalKind kind, std::span<const PlanePoint> points) {
    switch (kind) {
        case FractalKind::Julia2:
            return LaneForm::Cubic;
        case FractalKind::Julia:
            return LaneForm::SharedConstant;
        case FractalKind::Mandelbrot:
            break;
    }
    // The points are the constants; bit for bit, so that a column of +0
    // and a point at -0 do not share a part whose sign an add can show.
    for (const PlanePoint& p : points) {
        if (!SameBits(p.Re, points.front().Re)) {
            return LaneForm::EachLane;
        }
    }
    return LaneForm::SharedRe;
}

size_t IteratePoints(FractalKind kind, std::span<const PlanePoint> points, PlanePoint constant,
                     int32_t MaxIterations, Extended EscapeBound, std::span<EscapeResult> results,
                     const std::atomic<bool>* stop) {
    if (results.size() < points.size()) {
        throw std::invalid_argument("IteratePoints: fewer results than points");
    }
    const ControlWordScope scope;
    return IterateBatch({kind, points, constant, MaxIterations, EscapeBound, results, stop});
}

}  // namespace fractal
