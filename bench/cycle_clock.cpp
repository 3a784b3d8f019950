// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/cycle_clock.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace fractal::bench {

namespace {

constexpr int64_t kAddsPerRound = 64;
constexpr int64_t kRounds = 1 << 20;

// kRounds rounds of kAddsPerRound adds, each waiting for the last; the loop
// counter is a chain of its own beside them.
[[gnu::noinline]] uint64_t AddChain(uint64_t x) {
    for (int64_t i = 0; i < kRounds; ++i) {
        __asm__ volatile(
            ".rept 64\n\t"
            "addq $1, %0\n\t"
            ".endr"
            : "+r"(x));
    }
    return x;
}

}  // namespace

double NanosecondsPerCycle() {
    static_assert(kAddsPerRound == 64, "the .rept count above");
    double fastest = 1e300;
    // The fastest of a few, the least disturbed.
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const uint64_t x = AddChain(static_cast<uint64_t>(i));
        const auto end = std::chrono::steady_clock::now();
        __asm__ volatile("" : : "r"(x));
        fastest = std::min(fastest, std::chrono::duration<double, std::nano>(end - start).count());
    }
    return fastest / static_cast<double>(kAddsPerRound * kRounds);
}

}  // namespace fractal::bench
