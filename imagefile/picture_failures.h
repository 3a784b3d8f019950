// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/failure.h"

namespace fractal {

// Every failure the picture files raise, with the words the user reads:
// creating, writing and reading files, and the JPEG and PNG libraries.
// Running out of memory is the engine's FailureKind::Resources.

enum class PictureFailureKind {
    FileCreate,
    FileWrite,
    Jpeg,
    Png,       // the PNG library refused to write a picture
    FileRead,  // a picture file to read is missing, damaged or not one of ours
    FileOpen,  // a picture file to read could not be opened for want of resources
};

// A failure of a picture file. Its kind is pictureKind(); the engine's
// kind() is empty.
class PictureFailure : public Failure {
  public:
    PictureFailure(PictureFailureKind kind, const std::string& message);
    PictureFailureKind pictureKind() const noexcept { return kind_; }

  private:
    PictureFailureKind kind_;
};

// The picture files' kind of `failure`, empty when it is not theirs.
std::optional<PictureFailureKind> PictureKindOf(const Failure& failure);

// Throws a failure of `failure`'s layer and kind with `message` in place of
// its own words, for a caller that says where it happened; a file's failure
// keeps the system's reason.
[[noreturn]] void ThrowReworded(const Failure& failure, const std::string& message);

// A failure to create or write a file. what() is the message the window
// shows ("Cannot create file <name>"); reason() is the system's own account
// of it ("No such file or directory"), or "" when there is none.
class FileFailure : public PictureFailure {
  public:
    FileFailure(PictureFailureKind kind, const std::string& message, std::string reason);
    const std::string& reason() const noexcept { return reason_; }

  private:
    std::string reason_;
};

// "Cannot create file <path>" for PictureFailureKind::FileCreate, "Cannot
// write file <path>" for PictureFailureKind::FileWrite.
FileFailure FileFailureFor(PictureFailureKind kind, const std::string& path, std::string reason);

// An encoder's own memory ran out.
Failure OutOfMemory();
// The buffer collecting an encoded stream could not grow.
Failure StreamOutOfMemory();
// A fatal error of the JPEG library, named by the library's message code.
PictureFailure JpegError(int code);
// The PNG library refused to write a picture, in its own words.
PictureFailure PngError(const std::string& libraryMessage);
// A picture to read is missing, damaged or not one of this program's.
PictureFailure UnreadablePicture(const std::string& problem);
// A picture to read could not be opened for a reason of the system's, not
// the file's ("cannot be opened: Too many open files").
PictureFailure UnopenablePicture(const std::string& reason);
// A file to read that starts as neither a PNG nor a PPM picture.
PictureFailure NotAPicture();
// A text of the request a picture records is missing or wrong:
// "<key>: <problem>", with the problem's bytes from the file Printable.
PictureFailure WrongRecordedText(std::string_view key, const std::string& problem);

// `text` with every byte that is not printable ASCII written as an escape
// ("\r", "\t", "\n", "\x1b"), so that what a file holds cannot act on the
// terminal that shows a message quoting it.
std::string Printable(std::string_view text);

}  // namespace fractal
