// SPDX-License-Identifier: GPL-3.0-or-later
// The history of rendered views on its own, without a window.
#include "ui/view_history.h"

#include <gtest/gtest.h>

#include <string>

namespace fractal::ui {
namespace {

// A distinct view for each n, with texts as the fields would hold them.
ViewEntry View(int n, FractalKind kind = FractalKind::Mandelbrot) {
    // View(2), for example, holds "-2", "2", "2,5" and "-2,5".
    const std::string s = std::to_string(n);
    return {kind, "-" + s, s, s + ",5", "-" + s + ",5"};
}

// Previous and Next give an empty result at an end, and the step functions then leave the position
// as it is.
TEST(ViewHistory, WalksBackAndForwardAndStopsAtTheEnds) {
    ViewHistory history;
    EXPECT_FALSE(history.Previous());
    EXPECT_FALSE(history.Next());
    history.StepBack();  // nothing to step to
    history.StepForward();
    EXPECT_FALSE(history.Current());

    history.Add(View(1));
    history.Add(View(2));
    history.Add(View(3));
    EXPECT_EQ(history.Current(), View(3));
    EXPECT_EQ(history.Previous(), View(2));
    EXPECT_FALSE(history.Next()) << "the newest entry is the forward end";

    history.StepBack();
    history.StepBack();
    EXPECT_EQ(history.Current(), View(1));
    EXPECT_FALSE(history.Previous()) << "the oldest entry is the back end";
    history.StepBack();
    EXPECT_EQ(history.Current(), View(1));

    history.StepForward();
    EXPECT_EQ(history.Current(), View(2));
    EXPECT_EQ(history.Next(), View(3));
    history.StepForward();
    history.StepForward();
    EXPECT_EQ(history.Current(), View(3));
    // Walking moves only the position; the entries stay.
    EXPECT_EQ(history.size(), 3u);
}

TEST(ViewHistory, ANewViewAfterGoingBackDropsTheForwardEntries) {
    ViewHistory history;
    for (int n = 1; n <= 4; ++n) {
        history.Add(View(n));
    }
    history.StepBack();
    history.StepBack();  // at 2, with 3 and 4 ahead
    // Entries 3 and 4 are dropped before 5 is appended, which leaves 1, 2 and 5.
    history.Add(View(5));
    EXPECT_EQ(history.size(), 3u);
    EXPECT_EQ(history.Current(), View(5));
    EXPECT_FALSE(history.Next());
    EXPECT_EQ(history.Previous(), View(2));
}

TEST(ViewHistory, OnlyADifferentKindOrTextIsANewView) {
    struct Case {
        const char* why;
        ViewEntry second;
        std::size_t size;
    };
    // View(1) has "-1,5" here, so the two entries differ in one character only.
    ViewEntry otherText = View(1);
    otherText.Ymin = "-1.5";  // the same number with the other separator is another text
    const Case cases[] = {
        {"the same kind and texts", View(1), 1},
        {"another kind over the same bounds", View(1, FractalKind::Julia), 2},
        {"another text of one bound", otherText, 2},
    };
    for (const Case& c : cases) {
        // A fresh history for each case, so the size counts just these two additions.
        ViewHistory history;
        history.Add(View(1));
        history.Add(c.second);
        EXPECT_EQ(history.size(), c.size) << c.why;
    }
}

TEST(ViewHistory, RenderingTheCurrentViewAgainKeepsTheForwardEntries) {
    ViewHistory history;
    history.Add(View(1));
    history.Add(View(2));
    history.Add(View(3));
    history.StepBack();
    history.Add(View(2));
    // The size alone would not show a mistake: dropping 3 and appending a second 2 would also
    // leave three entries.
    EXPECT_EQ(history.Next(), View(3));
    EXPECT_EQ(history.size(), 3u);
}

TEST(ViewHistory, KeepsTheNewestThousandEntries) {
    ViewHistory history;
    for (int n = 0; n <= 1000; ++n) {  // 1001 views
        history.Add(View(n));
    }
    EXPECT_EQ(history.size(), 1000u);
    int steps = 0;
    // Previous only looks and StepBack moves, so each round goes back by exactly one entry.
    while (history.Previous()) {
        history.StepBack();
        ++steps;
    }
    // A thousand entries have 999 steps between the newest and the oldest.
    EXPECT_EQ(steps, 999);
    EXPECT_EQ(history.Current(), View(1)) << "view 0, the oldest, went first";

    // Going back and adding frees room again: no entry is lost needlessly.
    history.Add(View(2000));
    // The position was at view 1, so the 999 entries ahead are dropped and only 1 and 2000 remain.
    // Applying the limit before that drop would have lost view 1.
    EXPECT_EQ(history.size(), 2u);
    EXPECT_EQ(history.Previous(), View(1));
}

}  // namespace
}  // namespace fractal::ui
