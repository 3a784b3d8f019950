// SPDX-License-Identifier: GPL-3.0-or-later
// Random points, caps, bounds and constants of every kind: the x87 pass
// kernels (the quadratic one and Julia2's cubic one) give every point the
// one-point loop's result, or the same overflow, and leave the control word
// and the x87 stack as they found them.
//
// Input: byte 0 the kind (modulo 3: Mandelbrot, Julia, Julia2; the
// constant is unread by Julia2) and, in byte 0 / 3 being odd, whether every
// point takes the first one's real part (a Mandelbrot column, whose points
// the kernel runs with that part rebuilt once a round; otherwise their
// real parts mostly differ and each lane rebuilds its own), bytes 1-2 the
// cap (signed, so negative caps come up), then ten-byte values: the bound,
// the constant's two parts, and up to eight points of two values each.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/escape_time_plain.h"
#include "engine/failure.h"
#include "engine/pass_lanes.h"
#include "fuzz/property.h"

namespace {

using fractal::EscapeResult;
using fractal::Extended;
using fractal::FractalKind;
using fractal::PlanePoint;
using fractal::fuzz::Require;

constexpr size_t kValueBytes = 10;
constexpr size_t kMaxPoints = 8;

// Bytes 0-7 the significand, bytes 8-9 sign and biased exponent, little
// endian as the processor stores them (infinities and NaNs included). The
// explicit integer bit follows the exponent, so that every value is one
// arithmetic can produce rather than an encoding the processor refuses.
Extended ValueFrom(const uint8_t* bytes) {
    std::array<uint8_t, sizeof(Extended)> raw{};
    std::copy(bytes, bytes + kValueBytes, raw.begin());
    const unsigned exponent = (raw[8] | (unsigned{raw[9]} << 8)) & 0x7FFFu;
    raw[7] = static_cast<uint8_t>(exponent == 0 ? raw[7] & 0x7Fu : raw[7] | 0x80u);
    Extended value = 0;
    std::memcpy(&value, raw.data(), sizeof value);
    return value;
}

struct Outcome {
    bool overflow = false;
    std::vector<EscapeResult> results;

    bool operator==(const Outcome& other) const {
        return overflow == other.overflow && (overflow || results == other.results);
    }
};

template <typename Body>
Outcome Catching(size_t n, Body body) {
    Outcome o;
    o.results.resize(n);
    try {
        body(o.results);
    } catch (const fractal::Failure& f) {
        Require(f.kind() == fractal::FailureKind::Overflow, "only overflow fails", f.what());
        o.overflow = true;
    }
    return o;
}

uint16_t ControlWord() {
    uint16_t word = 0;
    __asm__ volatile("fnstcw %0" : "=m"(word) : : "memory");
    return word;
}

uint16_t TagWord() {
    uint16_t env[14] = {};
    __asm__ volatile("fnstenv %0\n\tfldenv %0" : "+m"(env) : : "memory");
    return env[4];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kHeader = 3 + 3 * kValueBytes;
    if (size < kHeader) {
        return 0;
    }
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const FractalKind kinds[] = {FractalKind::Mandelbrot, FractalKind::Julia, FractalKind::Julia2};
    const FractalKind kind = kinds[data[0] % 3];
    const bool column = (data[0] / 3) % 2 == 1;
    // At most 2^12 passes a point, so that orbits that never repeat stay
    // quick; the lanes' refills, searches and edge passes all happen early.
    const auto cap = static_cast<int32_t>(static_cast<int16_t>(data[1] | (data[2] << 8)) % 4096);
    const Extended bound = ValueFrom(data + 3);
    const PlanePoint constant{ValueFrom(data + 3 + kValueBytes),
                              ValueFrom(data + 3 + 2 * kValueBytes)};
    std::vector<PlanePoint> points;
    for (size_t at = kHeader; at + 2 * kValueBytes <= size && points.size() < kMaxPoints;
         at += 2 * kValueBytes) {
        points.push_back({ValueFrom(data + at), ValueFrom(data + at + kValueBytes)});
        if (column) {
            points.back().Re = points.front().Re;
        }
    }

    const Outcome plain = Catching(points.size(), [&](std::vector<EscapeResult>& out) {
        for (size_t i = 0; i < points.size(); ++i) {
            out[i] = fractal::IteratePointPlain(kind, points[i], constant, cap, bound);
        }
    });
    const uint16_t control = ControlWord();
    const Outcome kernel = Catching(points.size(), [&](std::vector<EscapeResult>& out) {
        fractal::IteratePoints(kind, points, constant, cap, bound, out);
    });
    Require(ControlWord() == control, "the control word is restored", input);
    Require(TagWord() == 0xFFFF, "the x87 stack is empty", input);
    Require(kernel == plain, "the kernel's results are the one-point loop's", input);
    return 0;
}
