// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading and writing whole files, and listing what a test left in a
// directory.

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace fractal::test_support {

// The whole content of `path`; empty when it cannot be read.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);
std::string ReadText(const std::filesystem::path& path);
// Makes `text` the whole content of `path`.
void WriteText(const std::filesystem::path& path, const std::string& text);

// Calls `visit` on every entry below `dir`, without following links: a link
// that loops is a name like any other.
template <typename Visit>
void EachEntry(const std::filesystem::path& dir, Visit visit) {
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(dir)) {
        visit(entry.path());
        if (!entry.is_symlink() && entry.is_directory()) {
            EachEntry(entry.path(), visit);
        }
    }
}

// A folder of the running test's own, empty: <temp>/<prefix>-<process>-<test>,
// so that tests running side by side never share one.
std::filesystem::path FreshTestDirectory(const std::string& prefix);

// Every name below `dir`, relative to it: a temporary left behind shows.
std::set<std::string> NamesIn(const std::filesystem::path& dir);

}  // namespace fractal::test_support
