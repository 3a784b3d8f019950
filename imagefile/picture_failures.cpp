// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefile/picture_failures.h"

#include <utility>

namespace fractal {

// Builds the exceptions the picture code throws: small factories choose kind and wording, and the
// caller throws what they return. Picture failures keep their own kind and hand only the message
// to Failure, while the two out-of-memory failures are plain Failure objects with an engine kind.
// ThrowReworded relies on that split to rebuild a failure with new words. Printable escapes text
// from a file before it enters a message.
PictureFailure::PictureFailure(PictureFailureKind kind, const std::string& message)
    : Failure(message), kind_(kind) {}

std::optional<PictureFailureKind> PictureKindOf(const Failure& failure) {
    const auto* picture = dynamic_cast<const PictureFailure*>(&failure);
    // The pointer form of dynamic_cast yields null instead of throwing, so a plain Failure such as
    // OutOfMemory() ends up here.
    if (picture == nullptr) {
        return std::nullopt;
    }
    return picture->pictureKind();
}

void ThrowReworded(const Failure& failure, const std::string& message) {
    // FileFailure has to be tried first: it is also a PictureFailure, so the next test would catch
    // it and drop its reason().
    if (const auto* file = dynamic_cast<const FileFailure*>(&failure)) {
        throw FileFailure(file->pictureKind(), message, file->reason());
    }
    if (const std::optional<PictureFailureKind> kind = PictureKindOf(failure)) {
        throw PictureFailure(*kind, message);
    }
    // Every failure without an engine kind is a picture file's.
    throw Failure(failure.kind().value(), message);
}

FileFailure::FileFailure(PictureFailureKind kind, const std::string& message, std::string reason)
    : PictureFailure(kind, message), reason_(std::move(reason)) {}

FileFailure FileFailureFor(PictureFailureKind kind, const std::string& path, std::string reason) {
    // Every kind but FileCreate gets the "write" wording, while the failure keeps the kind it was
    // given.
    const char* what =
        kind == PictureFailureKind::FileCreate ? "Cannot create file " : "Cannot write file ";
    return {kind, what + path, std::move(reason)};
}

Failure OutOfMemory() {
    return {FailureKind::Resources, "Out of memory"};
}

Failure StreamOutOfMemory() {
    return {FailureKind::Resources, "Out of memory while expanding memory stream"};
}

PictureFailure JpegError(int code) {
    return {PictureFailureKind::Jpeg, "JPEG error #" + std::to_string(code)};
}

PictureFailure PngError(const std::string& libraryMessage) {
    return {PictureFailureKind::Png, "PNG error: " + libraryMessage};
}

PictureFailure UnreadablePicture(const std::string& problem) {
    return {PictureFailureKind::FileRead, problem};
}

PictureFailure UnopenablePicture(const std::string& reason) {
    return {PictureFailureKind::FileOpen, "cannot be opened: " + reason};
}

PictureFailure NotAPicture() {
    return UnreadablePicture("is not a PNG or PPM picture");
}

PictureFailure WrongRecordedText(std::string_view key, const std::string& problem) {
    // Only `problem` is escaped; `key` goes into the message as it stands.
    return {PictureFailureKind::FileRead, std::string(key) + ": " + Printable(problem)};
}

std::string Printable(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, a byte such as 0xe9 would be negative and could not index kDigits.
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
            // The high four bits come first: byte 0x1b gives digits 1 and b, so "\x1b".
            shown += "\\x";
            shown += kDigits[byte >> 4];
            shown += kDigits[byte & 0xf];
        }
    }
    return shown;
}

}  // namespace fractal
