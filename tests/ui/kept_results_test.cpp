// SPDX-License-Identifier: GPL-3.0-or-later
// The kept escape results on their own, without a window.
#include "ui/kept_results.h"

#include <gtest/gtest.h>

#include <vector>

namespace fractal::ui {
namespace {

// A key of its own for each n: the views differ in their cap.
EscapeKey Key(int n) {
    EscapeKey key;
    key.MaxIterations = n;
    key.width = 10;
    key.height = 10;
    return key;
}

// 100 results, each the count n, so that a grid shows which render it is.
EscapeGrid Results(int n) {
    EscapeGrid grid = EscapeGridFor(10, 10);
    for (EscapeResult& r : grid.cells) {
        r = {static_cast<uint32_t>(n), true};
    }
    return grid;
}

constexpr size_t kOne = 100 * sizeof(EscapeResult);

std::vector<int> KeptOf(KeptResults& kept, std::initializer_list<int> asked) {
    std::vector<int> found;
    for (const int n : asked) {
        if (const EscapeGrid* grid = kept.Use(Key(n))) {
            EXPECT_EQ(grid->cells.front().EscapeCount, static_cast<uint32_t>(n));
            found.push_back(n);
        }
    }
    return found;
}

TEST(KeptResults, TheBudgetDropsTheOldestFirst) {
    KeptResults kept(3 * kOne);
    for (int n = 1; n <= 3; ++n) {
        kept.Keep(Key(n), Results(n));
    }
    EXPECT_EQ(kept.Bytes(), 3 * kOne);
    kept.Keep(Key(4), Results(4));
    EXPECT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept.Bytes(), 3 * kOne);
    EXPECT_EQ(KeptOf(kept, {1, 2, 3, 4}), (std::vector<int>{2, 3, 4})) << "1 was the oldest";
}

TEST(KeptResults, UsedResultsAreTheNewest) {
    KeptResults kept(3 * kOne);
    for (int n = 1; n <= 3; ++n) {
        kept.Keep(Key(n), Results(n));
    }
    ASSERT_NE(kept.Use(Key(1)), nullptr);  // coloured again: the last render's results
    kept.Keep(Key(4), Results(4));
    EXPECT_EQ(KeptOf(kept, {1, 2, 3, 4}), (std::vector<int>{1, 3, 4}));
}

TEST(KeptResults, TheSameKeyAgainReplacesItsResults) {
    KeptResults kept(3 * kOne);
    kept.Keep(Key(1), Results(1));
    kept.Keep(Key(2), Results(2));
    kept.Keep(Key(1), Results(1));
    EXPECT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept.Bytes(), 2 * kOne);
    kept.Keep(Key(3), Results(3));
    kept.Keep(Key(4), Results(4));
    EXPECT_EQ(KeptOf(kept, {1, 2, 3, 4}), (std::vector<int>{1, 3, 4})) << "1 was kept again";
}

TEST(KeptResults, ResultsBeyondTheWholeBudgetAreNotKept) {
    KeptResults kept(kOne + kOne / 2);
    kept.Keep(Key(1), Results(1));
    EXPECT_FALSE(kept.Fits(2 * kOne));
    EscapeGrid large = EscapeGridFor(20, 10);
    kept.Keep(Key(2), std::move(large));
    EXPECT_EQ(KeptOf(kept, {1, 2}), (std::vector<int>{1})) << "the others stay";
    EXPECT_EQ(kept.Bytes(), kOne);
}

}  // namespace
}  // namespace fractal::ui
