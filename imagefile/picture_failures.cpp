// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefile/picture_failures.h"

#include <utility>

namespace fractal {

FileFailure::FileFailure(FailureKind kind, const std::string& message, std::string reason)
    : Failure(kind, message), reason_(std::move(reason)) {}

FileFailure FileFailureFor(FailureKind kind, const std::string& path, std::string reason) {
    const char* what =
        kind == FailureKind::FileCreate ? "Cannot create file " : "Cannot write file ";
    return {kind, what + path, std::move(reason)};
}

Failure OutOfMemory() {
    return {FailureKind::Resources, "Out of memory"};
}

Failure StreamOutOfMemory() {
    return {FailureKind::Resources, "Out of memory while expanding memory stream"};
}

Failure JpegError(int code) {
    return {FailureKind::Jpeg, "JPEG error #" + std::to_string(code)};
}

Failure PngError(const std::string& libraryMessage) {
    return {FailureKind::Png, "PNG error: " + libraryMessage};
}

Failure UnreadablePicture(const std::string& problem) {
    return {FailureKind::FileRead, problem};
}

Failure UnopenablePicture(const std::string& reason) {
    return {FailureKind::FileOpen, "cannot be opened: " + reason};
}

Failure NotAPicture() {
    return UnreadablePicture("is not a PNG or PPM picture");
}

Failure WrongRecordedText(std::string_view key, const std::string& problem) {
    return {FailureKind::FileRead, std::string(key) + ": " + Printable(problem)};
}

std::string Printable(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f) {
            shown += c;
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else {
            static constexpr char kDigits[] = "0123456789abcdef";
            shown += "\\x";
            shown += kDigits[byte >> 4];
            shown += kDigits[byte & 0xf];
        }
    }
    return shown;
}

}  // namespace fractal
