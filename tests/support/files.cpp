// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace fractal::test_support {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A stream that failed to open equals the end iterator at once, so an unreadable file gives an
    // empty vector, not an exception.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadText(const fs::path& path) {
    const std::vector<uint8_t> bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

fs::path FreshTestDirectory(const std::string& prefix) {
    // current_test_info() is null outside a running test, so call this from a test body or its
    // SetUp, not from suite-wide setup.
    fs::path dir = fs::temp_directory_path() /
                   (prefix + "-" + std::to_string(getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A second call with the same prefix in one test lands on the same path and empties it.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::set<std::string> NamesIn(const fs::path& dir) {
    std::set<std::string> names;
    EachEntry(dir,
              [&](const fs::path& path) { names.insert(path.lexically_relative(dir).string()); });
    return names;
}

}  // namespace fractal::test_support
