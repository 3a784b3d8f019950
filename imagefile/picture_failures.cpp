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

Failure NotAPicture() {
    return UnreadablePicture("is not a PNG or PPM picture");
}

Failure WrongRecordedText(std::string_view key, const std::string& problem) {
    return {FailureKind::FileRead, std::string(key) + ": " + problem};
}

}  // namespace fractal
