// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/escape_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "engine/default_request.h"

namespace fractal {
namespace {

// The results a watched sweep of `request` passes on, kept as the window
// keeps them.
EscapeGrid KeptResults(const RenderRequest& request, int32_t threads) {
    // Given its full size before the sweep starts, since the callback writes blocks into it by
    // position.
    EscapeGrid kept = EscapeGridFor(request.width, request.height);
    SweepWatcher watcher;
    // Blocks are placed by column and first row, so the order in which they arrive does not
    // matter. The grid is captured by reference, which relies on the sweep making no more calls
    // once it has returned.
    watcher.onResults = [&kept](int32_t column, int32_t firstRow,
                                std::span<const EscapeResult> results) {
        StoreEscapes(kept, column, firstRow, results);
    };
    // The coloured picture it returns is dropped; what counts here is what the watcher was given.
    RenderSweep(request, threads, &watcher);
    return kept;
}

TEST(EscapeGrid, KeptResultsColouredAreTheFullRenderWithTheNewFactors) {
    struct Case {
        const char* why;
        RenderRequest request;
        int32_t threads;
    };
    RenderRequest tall = DefaultRequest(FractalKind::Mandelbrot, 3, 600, 50);
    RenderRequest julia = DefaultRequest(FractalKind::Julia, 41, 29, 200);
    julia.C_real = 0.285L;
    julia.C_imag = 0.01L;
    const Case cases[] = {
        {"not square, so transposed results cannot pass",
         DefaultRequest(FractalKind::Mandelbrot, 37, 23, 100), 4},
        {"taller than one block of rows, on one thread", tall, 1},
        {"a constant of its own", julia, 3},
        {"the cubic map's escape limit", DefaultRequest(FractalKind::Julia2, 30, 30, 100), 2},
    };
    // The last set joins a negative factor with 2147483647, the largest int32_t value, so that
    // both ways to colour must also agree on extreme factors.
    const ColorFactors factors[] = {{10, 5, 1}, {28, 203, 10}, {-7, 256, 2147483647}};
    for (const Case& c : cases) {
        // Swept once per case, outside the loop over factors: the same kept results must serve all
        // three sets of factors.
        const EscapeGrid kept = KeptResults(c.request, c.threads);
        ASSERT_EQ(kept.cells.size(),
                  static_cast<size_t>(c.request.width) * static_cast<size_t>(c.request.height));
        for (const ColorFactors f : factors) {
            RenderRequest recoloured = c.request;
            recoloured.factors = f;
            // The reference is a new sweep with the new factors, on one thread whatever count
            // produced the kept results.
            const PixelGrid fresh = RenderSweep(recoloured, 1);
            const PixelGrid coloured = ColourEscapes(kept, f);
            // Sides are compared as well as cells, because 37 by 23 and 23 by 37 hold the same
            // number of cells.
            EXPECT_EQ(coloured.width, fresh.width) << c.why;
            EXPECT_EQ(coloured.height, fresh.height) << c.why;
            EXPECT_EQ(coloured.cells, fresh.cells) << c.why << ", red factor " << f.RedFactor;
        }
    }
}

TEST(EscapeGrid, EmptyPicturesKeepNothing) {
    // A zero on either side and a negative side must all give an empty grid. Converted to an
    // unsigned size unchecked, -3 would become a huge number.
    for (const auto& [w, h] : {std::pair{0, 5}, {5, 0}, {-3, 4}}) {
        const EscapeGrid grid = EscapeGridFor(w, h);
        EXPECT_TRUE(grid.cells.empty());
        EXPECT_EQ(EscapeGridBytes(grid), 0u);
        EXPECT_TRUE(ColourEscapes(grid, kStartFactors).cells.empty());
    }
    // The expected size starts from a size_t so that the whole product is formed in that type.
    EXPECT_EQ(EscapeGridBytes(EscapeGridFor(300, 200)), size_t{300} * 200 * sizeof(EscapeResult));
}

TEST(EscapeGrid, TheKeyIsEverythingButTheFactors) {
    RenderRequest base = DefaultRequest(FractalKind::Julia, 300, 300);
    // Xmin is set to 0 on purpose: the signed-zero case below can then change the sign and nothing
    // else.
    base.view = MappingOf({0, 1.5L, -1.5L, 1.5L});
    struct Case {
        const char* why;
        // A plain function pointer, so the lambdas in the table cannot capture anything and work
        // on their argument alone.
        void (*change)(RenderRequest&);
        bool same;
    };
    const Case cases[] = {
        {"other colour factors colour the same results",
         [](RenderRequest& r) {
             r.factors = {1, 2, 3};
         },
         true},
        {"the same request made again", [](RenderRequest&) {}, true},
        {"another kind", [](RenderRequest& r) { r.kind = FractalKind::Mandelbrot; }, false},
        {"one bound a step of the last bit away",
         [](RenderRequest& r) {
             ViewBounds b = BoundsOf(r.view.window());
             // Moves 1.5 up to the next value the type can hold, a change far too small to show in
             // 15 printed digits.
             b.Ymax = std::nextafter(b.Ymax, Extended{2});
             r.view = MappingOf(b);
         },
         false},
        {"a bound of -0 against 0, which prints alike",
         [](RenderRequest& r) {
             ViewBounds b = BoundsOf(r.view.window());
             // Negates a floating-point zero; an integer -0 would simply be 0. Since == calls the
             // two zeros equal, the key has to tell them apart in some other way.
             b.Xmin = -Extended{0};
             r.view = MappingOf(b);
         },
         false},
        {"another cap", [](RenderRequest& r) { r.MaxIterations = 301; }, false},
        {"another escape limit", [](RenderRequest& r) { r.EscapeLimit = 100; }, false},
        {"another real part of the constant", [](RenderRequest& r) { r.C_real = 0.25L; }, false},
        {"another imaginary part", [](RenderRequest& r) { r.C_imag = -r.C_imag; }, false},
        {"another width", [](RenderRequest& r) { r.width = 299; }, false},
        {"another height", [](RenderRequest& r) { r.height = 301; }, false},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the changes from adding up, so a mismatch points to a
        // single field.
        RenderRequest changed = base;
        c.change(changed);
        EXPECT_EQ(SameEscapes(EscapeKeyOf(base), EscapeKeyOf(changed)), c.same) << c.why;
        // Asked in both directions, as the answer must not depend on which key comes first.
        EXPECT_EQ(SameEscapes(EscapeKeyOf(changed), EscapeKeyOf(base)), c.same) << c.why;
    }
}

}  // namespace
}  // namespace fractal
