// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shared_view.h"

#include "engine/bound_text.h"
#include "engine/integer_text.h"

namespace fractal::ui {

namespace {

constexpr std::string_view kRenderProgram = "fractal-render";

}  // namespace

std::string RenderCommandText(const SharedView& view) {
    std::string text(kRenderProgram);
    const auto add = [&text](std::string_view word) { text.append(" ").append(word); };
    add("--kind");
    add(KindName(view.kind));
    add("--view");
    for (const Extended bound :
         {view.bounds.Xmin, view.bounds.Xmax, view.bounds.Ymin, view.bounds.Ymax}) {
        add(ExactBoundText(bound));
    }
    add("--size");
    add(FormatInteger(view.size));
    add("--iterations");
    add(FormatInteger(view.MaxIterations));
    add("--factors");
    for (const int32_t factor :
         {view.factors.RedFactor, view.factors.GreenFactor, view.factors.BlueFactor}) {
        add(FormatInteger(factor));
    }
    if (view.constant) {
        add("--c");
        add(ExactBoundText(view.constant->Re));
        add(ExactBoundText(view.constant->Im));
    }
    return text;
}

}  // namespace fractal::ui
