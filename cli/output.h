// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace fractal {

// Writes `text` to standard output, the program's answer (the help, the
// version, the result line), and flushes it; false when it cannot all be
// written, a full disk or a closed pipe, and errno then says why.
bool PrintAnswer(const std::string& text);

// Writes `message` to standard error as ErrorLines does and returns
// `status`.
int Fail(const std::string& message, int status);

// "standard output: " and the reason errno gives, with the failure status.
int StandardOutputFailed();

// Thrown when a result line cannot be printed at a point where the job must
// still stop (a file not yet in place is then abandoned); `error` is the
// errno that says why.
struct OutputFailure {
    int error;
};

}  // namespace fractal
