// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/shell.h"

#include <sys/wait.h>

#include <cstdio>
#include <sstream>

namespace fractal::test_support {

CommandResult RunCommand(const std::string& command) {
    CommandResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    size_t n = 0;
    // Reads to the end before pclose, so the command can write all it has; appending by count
    // keeps zero bytes.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.out.append(buffer, n);
    }
    const int status = pclose(pipe);
    // An exit with 3 gives 3; a shell ended by a signal gives -1, the same as a failed popen.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string Quoted(const std::filesystem::path& path) {
    std::string quoted = "'";
    for (const char c : path.string()) {
        // Nothing can be escaped inside single quotes, so a quote closes the string, adds an
        // escaped quote and reopens it: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

bool HasProgram(const std::string& name) {
    return RunCommand("command -v " + name + " >/dev/null").status == 0;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A closing newline adds no empty last line, while blank lines in between are kept.
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace fractal::test_support
