// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace fractal::test_support {

struct CommandResult {
    int status = -1;  // exit status, or -1 when the command did not exit
    std::string out;  // standard output; standard error goes to the test log
};

// Runs `command` through /bin/sh, as a user would type it.
CommandResult RunCommand(const std::string& command);

// `path` quoted for the shell.
std::string Quoted(const std::filesystem::path& path);

bool HasProgram(const std::string& name);

// The lines of a command's output, each without its newline.
std::vector<std::string> Lines(const std::string& text);

}  // namespace fractal::test_support
