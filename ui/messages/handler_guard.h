// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string_view>

namespace fractal::ui {

// The one place where an exception leaving an event handler becomes the
// error box; Qt never sees an exception. A cancelled render (SweepCancelled)
// is a silent abort: it ends the handler and shows nothing. `name` is the
// handler's name, told to the trace hook (if any) before the body runs.
void RunHandler(std::string_view name, const std::function<void()>& body);

// Tests observe which handlers run, and in what order, through this hook.
using HandlerTrace = std::function<void(std::string_view)>;
void SetHandlerTrace(HandlerTrace trace);

}  // namespace fractal::ui
