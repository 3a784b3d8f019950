// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/value_marks.h"

#include <cctype>

namespace fractal {

namespace {

// A control character no command line of this program holds.
constexpr char kValueMark = '\x1f';

// True for "-.5" and "-5"; false for "-o", "--out" and a lone "-", which pass through unmarked.
bool IsValueLikeOption(const std::string& arg) {
    // Without the cast, a non-ASCII byte could reach isalpha as a negative value, which is
    // undefined.
    const bool letter = arg.size() >= 2 && std::isalpha(static_cast<unsigned char>(arg[1])) != 0;
    return arg.size() >= 2 && arg[0] == '-' && arg[1] != '-' && !letter;
}

}  // namespace

std::vector<std::string> MarkValues(const std::vector<std::string>& args) {
    std::vector<std::string> marked;
    marked.reserve(args.size());
    for (const std::string& arg : args) {
        marked.push_back(IsValueLikeOption(arg) ? kValueMark + arg : arg);
    }
    return marked;
}

// Erases the mark wherever it stands; text without one comes back unchanged.
std::string Unmarked(std::string text) {
    std::erase(text, kValueMark);
    return text;
}

}  // namespace fractal
