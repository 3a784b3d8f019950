// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace fractal::packaging_test {

// The keys of the [Desktop Entry] group, localised ones under their full
// name such as "Name[ru]".
std::map<std::string, std::string> ReadDesktopEntry(const std::filesystem::path& path);

struct PixelSize {
    int width = 0;
    int height = 0;
};

// Width and height from a PNG file's header; zero when it is not a PNG.
PixelSize PngSize(const std::filesystem::path& path);

}  // namespace fractal::packaging_test
