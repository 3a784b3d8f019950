// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace fractal {

enum class FailureKind {
    Conversion,
    Overflow,
    DivisionByZero,
    InvalidOperation,
    Resources,
    // Raised by the picture files (imagefile/picture_failures.h):
    FileCreate,
    FileWrite,
    Jpeg,
    Png,       // the PNG library refused to write a picture
    FileRead,  // a picture file to read is missing, damaged or not one of ours
    FileOpen,  // a picture file to read could not be opened for want of resources
};

// A failure the user is told about. what() is the exact text to show.
class Failure : public std::runtime_error {
  public:
    Failure(FailureKind kind, const std::string& message);
    FailureKind kind() const noexcept { return kind_; }

  private:
    FailureKind kind_;
};

Failure InvalidFloatText(std::string_view text);
Failure InvalidIntegerText(std::string_view text);
Failure FloatingOverflow();
Failure FloatingDivisionByZero();
Failure FloatingInvalidOperation();
Failure OutOfSystemResources();
// The failures of the picture files are in imagefile/picture_failures.h.

}  // namespace fractal
