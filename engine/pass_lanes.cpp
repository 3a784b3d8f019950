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

#include "engine/escape_time_plain.h"
#include "engine/failure.h"
#include "engine/pass_lanes_layout.h"

// engine/pass_lanes.S: runs up to `rounds` rounds of one pass in each of
// the LANE_COUNT lanes and returns the first event (pass_lanes_layout.h).
extern "C" uint32_t fractal_run_pass_lanes(void* lanes, uint64_t boundBits, int64_t rounds);

namespace fractal {

namespace {

// One lane of the kernel: a point in flight, or an idle one.
struct alignas(64) PassLane {
    Extended D = 0;   // the next pass's X*X - Y*Y
    Extended T5 = 0;  // the next pass's (X*2)*Y
    Extended S = 0;   // written when the kernel is unsure of a pass
    Extended savedD = 0;
    Extended savedT5 = 0;
    Extended cR = 0;
    Extended cI = 0;
    double cRHi = 0;
    double cRLo = 0;
    double cIHi = 0;
    double cILo = 0;
    uint64_t sBits = 0;
    uint64_t savedSBits = 0;
    int64_t left = 0;
    int64_t windowLeft = 0;
    int64_t window = 0;
    int64_t savedLeft = 0;
};

static_assert(sizeof(PassLane) == LANE_BYTES);
static_assert(offsetof(PassLane, D) == LANE_D && offsetof(PassLane, T5) == LANE_T5 &&
              offsetof(PassLane, S) == LANE_S && offsetof(PassLane, savedD) == LANE_SAVED_D &&
              offsetof(PassLane, savedT5) == LANE_SAVED_T5 && offsetof(PassLane, cR) == LANE_CR &&
              offsetof(PassLane, cI) == LANE_CI && offsetof(PassLane, cRHi) == LANE_CR_HI &&
              offsetof(PassLane, cRLo) == LANE_CR_LO && offsetof(PassLane, cIHi) == LANE_CI_HI &&
              offsetof(PassLane, cILo) == LANE_CI_LO && offsetof(PassLane, sBits) == LANE_S_BITS &&
              offsetof(PassLane, savedSBits) == LANE_SAVED_S_BITS &&
              offsetof(PassLane, left) == LANE_LEFT &&
              offsetof(PassLane, windowLeft) == LANE_WINDOW_LEFT &&
              offsetof(PassLane, window) == LANE_WINDOW &&
              offsetof(PassLane, savedLeft) == LANE_SAVED_LEFT);

// No S of a pass that reaches the repeat test has these bits (they are a
// NaN's, and NaNs leave by the escape test first), so a lane with nothing
// saved never finds a candidate.
constexpr uint64_t kNothingSaved = ~uint64_t{0};
// As in the one-point loop: points that escape early never pay for saving.
constexpr int64_t kPassesBeforeSearch = 64;
// Rounds of the kernel between two returns at most.
constexpr int64_t kRoundsPerCall = 4096;
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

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

struct SplitPart {
    double hi = 0;
    double lo = 0;
};

// hi + lo equal to v bit for bit, each exact as a double, or false when v
// has no such pair (beyond the double range, or too small for lo to keep
// its bits).
bool Split(Extended v, SplitPart& part) {
    if (!(std::fabs(v) <= DBL_MAX)) {
        return false;
    }
    part.hi = static_cast<double>(v);
    // v - hi is exact (hi is v rounded, so within a factor 2 of it). A zero
    // part is split into two zeros of its sign, so that their sum keeps it.
    const Extended rest = v - static_cast<Extended>(part.hi);
    part.lo = v == 0 ? part.hi : static_cast<double>(rest);
    if (rest != 0 && static_cast<Extended>(part.lo) != rest) {
        return false;
    }
    return SameBits(static_cast<Extended>(part.hi) + static_cast<Extended>(part.lo), v);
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

struct Batch {
    FractalKind kind;
    std::span<const PlanePoint> points;
    PlanePoint constant;
    int32_t MaxIterations;
    Extended bound;
    std::span<EscapeResult> results;
};

EscapeResult OnePoint(const Batch& batch, PlanePoint point) {
    return IteratePointWithBound(batch.kind, point, batch.constant, batch.MaxIterations,
                                 batch.bound);
}

// The points of a batch going through the three lanes: each lane takes the
// next point as soon as its own is done, and idles on a point that never
// leaves (0 with constant 0, S = 0 below every bound the kernel takes)
// once the batch has none left.
class LaneRun {
  public:
    explicit LaneRun(const Batch& batch)
        : batch_(batch),
          passes_(int64_t{batch.MaxIterations} + 1),
          boundBits_(BoundBits(batch.bound)) {
        for (size_t l = 0; l < lanes_.size(); ++l) {
            Refill(l);
        }
    }

    // Returns how many points went through the lanes.
    size_t Run() {
        while (busy_ > 0) {
            const uint32_t event =
                fractal_run_pass_lanes(lanes_.data(), boundBits_, kRoundsPerCall);
            const auto l = static_cast<size_t>(event >> EVENT_LANE_SHIFT);
            switch (event & ((1u << EVENT_LANE_SHIFT) - 1)) {
                case EVENT_UNSURE:
                    Unsure(l);
                    break;
                case EVENT_CAP:
                    // The last pass passed the double test, so S < bound.
                    Finish(l, passes_, false);
                    break;
                case EVENT_REPEAT:
                    Repeat(l);
                    break;
                default:
                    break;
            }
        }
        return inLanes_;
    }

  private:
    struct Job {
        size_t point = 0;
        bool busy = false;
    };

    // Gives lane l the next point that can go through the kernel; the
    // others are iterated on their own on the way.
    void Refill(size_t l) {
        PassLane& lane = lanes_[l];
        lane = PassLane{};
        while (next_ < batch_.points.size()) {
            const size_t i = next_++;
            const bool mandelbrot = batch_.kind == FractalKind::Mandelbrot;
            const PlanePoint start = mandelbrot ? PlanePoint{0.0L, 0.0L} : batch_.points[i];
            const PlanePoint c = mandelbrot ? batch_.points[i] : batch_.constant;
            SplitPart re;
            SplitPart im;
            if (!Split(c.Re, re) || !Split(c.Im, im)) {
                batch_.results[i] = OnePoint(batch_, batch_.points[i]);
                continue;
            }
            // The first pass's t3 and t5, as the one-point loop computes them.
            const Extended t1 = start.Re * start.Re;
            const Extended t2 = start.Im * start.Im;
            lane.D = t1 - t2;
            const Extended t4 = start.Re * 2;
            lane.T5 = t4 * start.Im;
            lane.cR = c.Re;
            lane.cI = c.Im;
            lane.cRHi = re.hi;
            lane.cRLo = re.lo;
            lane.cIHi = im.hi;
            lane.cILo = im.lo;
            lane.savedSBits = kNothingSaved;
            lane.left = passes_;
            lane.windowLeft = kPassesBeforeSearch;
            lane.window = 1;
            jobs_[l] = {i, true};
            ++busy_;
            ++inLanes_;
            return;
        }
        lane.savedSBits = kNothingSaved;
        lane.left = kNever;
        lane.windowLeft = kNever;
        jobs_[l] = {};
    }

    void Finish(size_t l, int64_t count, bool escaped) {
        batch_.results[jobs_[l].point] = {static_cast<uint32_t>(count), escaped};
        --busy_;
        Refill(l);
    }

    // As the one-point loop ends: an S that is not finite is an overflow.
    void FinishWithS(size_t l, int64_t count, Extended S) {
        if (!std::isfinite(S)) {
            throw FloatingOverflow();
        }
        Finish(l, count, S >= batch_.bound);
    }

    // The kernel stored the pass's S whole: decide exactly.
    void Unsure(size_t l) {
        PassLane& lane = lanes_[l];
        const Extended S = lane.S;
        if (!(S <= batch_.bound)) {
            FinishWithS(l, passes_ - lane.left, S);
        } else if (--lane.left == 0) {
            FinishWithS(l, passes_, S);
        }
    }

    // The state equals the saved one in value. Equal in value is enough
    // (escape_time.cpp shows why for the iterate; D and T5 are all a pass
    // reads besides the constant, so equal states give equal iterates from
    // the next pass on). The passes since the save all counted, so every
    // later pass counts too, and the last one leaves the S of the pass a
    // whole number of periods back.
    void Repeat(size_t l) {
        const PassLane& lane = lanes_[l];
        const int64_t period = lane.savedLeft - lane.left;
        int64_t more = lane.left % period;
        if (more == 0) {
            // S of the current pass, which is S a period later.
            more = period;
        }
        FinishWithS(l, passes_, SquaredModulusAfter(lane, more));
    }

    // S after `passes` more passes (at least 1) of lane's state.
    static Extended SquaredModulusAfter(const PassLane& lane, int64_t passes) {
        Extended D = lane.D;
        Extended T5 = lane.T5;
        Extended S = 0;
        for (int64_t i = 0; i < passes; ++i) {
            const Extended Re = D + lane.cR;
            const Extended Im = T5 + lane.cI;
            const Extended T1 = Re * Re;
            const Extended T2 = Im * Im;
            const Extended twice = Re * 2;
            T5 = twice * Im;
            D = T1 - T2;
            S = T1 + T2;
        }
        return S;
    }

    const Batch& batch_;
    const int64_t passes_;
    const uint64_t boundBits_;
    std::array<PassLane, LANE_COUNT> lanes_{};
    std::array<Job, LANE_COUNT> jobs_{};
    size_t next_ = 0;
    size_t inLanes_ = 0;
    int busy_ = 0;
};

bool KernelServes(const Batch& batch) {
    return batch.kind != FractalKind::Julia2 && batch.MaxIterations >= 0 && batch.bound >= 0 &&
           BoundBits(batch.bound) != 0;
}

// Out of line, so that no arithmetic of it moves outside the control word
// scope around the call.
[[gnu::noinline]] size_t IterateBatch(const Batch& batch) {
    if (!KernelServes(batch)) {
        for (size_t i = 0; i < batch.points.size(); ++i) {
            batch.results[i] = OnePoint(batch, batch.points[i]);
        }
        return 0;
    }
    return LaneRun(batch).Run();
}

}  // namespace

size_t IteratePoints(FractalKind kind, std::span<const PlanePoint> points, PlanePoint constant,
                     int32_t MaxIterations, Extended EscapeBound, std::span<EscapeResult> results) {
    if (results.size() < points.size()) {
        throw std::invalid_argument("IteratePoints: fewer results than points");
    }
    const ControlWordScope scope;
    return IterateBatch({kind, points, constant, MaxIterations, EscapeBound, results});
}

}  // namespace fractal
