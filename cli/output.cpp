// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/output.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "cli/command_line.h"

namespace fractal {

bool PrintAnswer(const std::string& text) {
    // fputs may only fill the buffer, so a full disk can first show at the flush.
    return std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
}

int Fail(const std::string& message, int status) {
    std::fputs(ErrorLines(message).c_str(), stderr);
    return status;
}

int StandardOutputFailed() {
    // The reason is read from errno before Fail writes, as that write could change it.
    return Fail("standard output: " + std::error_code(errno, std::generic_category()).message(),
                kExitFailure);
}

}  // namespace fractal
