// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/packaging/installed_files.h"

#include "tests/support/files.h"

#include <sstream>

namespace fractal::packaging_test {

std::map<std::string, std::string> ReadDesktopEntry(const std::filesystem::path& path) {
    std::map<std::string, std::string> keys;
    std::istringstream lines(test_support::ReadText(path));
    std::string line;
    bool inEntry = false;
    while (std::getline(lines, line)) {
        // Any other group header turns collecting off, so a key repeated in a later group can't
        // overwrite the entry's own.
        if (line.starts_with("[")) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        // Splits at the first equals sign, so a value may hold more: "Exec=a b=c" gives "Exec" and
        // "a b=c". Blanks around the sign are kept.
        const size_t equals = line.find('=');
        if (inEntry && !line.starts_with("#") && equals != std::string::npos) {
            keys[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return keys;
}

PixelSize PngSize(const std::filesystem::path& path) {
    // Signature (8 bytes), IHDR length and type (8), then width and height
    // as big-endian 32-bit numbers.
    const std::string bytes = test_support::ReadText(path);
    // The height ends at byte 23, so 24 bytes are enough for both reads below.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
        return {};
    }
    const auto be32 = [&bytes](size_t at) {
        int value = 0;
        for (size_t i = at; i < at + 4; ++i) {
            // Plain char may be signed, and a byte above 127 would then count as negative. Bytes
            // 0, 0, 1, 44 give 256 + 44 = 300.
            value = value * 256 + static_cast<unsigned char>(bytes[i]);
        }
        return value;
    };
    return {be32(16), be32(20)};
}

}  // namespace fractal::packaging_test
