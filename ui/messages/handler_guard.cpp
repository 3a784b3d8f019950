// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/messages/handler_guard.h"

#include <QString>
#include <exception>
#include <new>

#include "engine/sweep_watcher.h"
#include "ui/messages/message_box.h"

namespace fractal::ui {

namespace {

// Runs a handler's body and sorts what it throws into silence or an error box. The trace hook
// lives in a function-local static that stays empty, and so is skipped, until SetHandlerTrace
// fills it.
HandlerTrace& Trace() {
    static HandlerTrace trace;
    return trace;
}

}  // namespace

void SetHandlerTrace(HandlerTrace trace) {
    Trace() = std::move(trace);
}

void RunHandler(std::string_view name, const std::function<void()>& body) {
    if (Trace()) {
        Trace()(name);
    }
    try {
        body();
    } catch (const SweepCancelled&) {
        // A render the user cancelled: a silent abort, no box.
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so this clause must stand before the general one,
        // or the box would show the library's own what() text.
        ReportFailure(QStringLiteral("Out of memory"));
    } catch (const std::exception& e) {
        ReportFailure(QString::fromUtf8(e.what()));
    } catch (...) {
        ReportFailure(QStringLiteral("Unknown failure"));
    }
}

}  // namespace fractal::ui
