// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/extended.h"

namespace fractal {

enum class FailureKind {
    Conversion,
    Overflow,
    DivisionByZero,
    InvalidOperation,
    Resources,
};

// A failure the user is told about. what() is the exact text to show.
// kind() names the engine's own failures. A layer above raises its own with
// a class derived from this one that names that layer's kinds (the picture
// files' are in imagefile/picture_failures.h); kind() is empty for those.
class Failure : public std::runtime_error {
  public:
    Failure(FailureKind kind, const std::string& message);
    std::optional<FailureKind> kind() const noexcept { return kind_; }

  protected:
    // For the derived failures of other layers, which carry their own kinds.
    explicit Failure(const std::string& message);

  private:
    std::optional<FailureKind> kind_;
};

Failure InvalidFloatText(std::string_view text);
Failure InvalidIntegerText(std::string_view text);
Failure FloatingOverflow();
Failure FloatingDivisionByZero();
Failure FloatingInvalidOperation();
Failure OutOfSystemResources();

// `value` when it is finite; an infinity or a NaN there is an overflow of
// the steps that made it, thrown as FloatingOverflow(). Inline: pixel
// mapping checks every coordinate.
inline Extended FiniteOrOverflow(Extended value) {
    if (!std::isfinite(value)) [[unlikely]] {
        throw FloatingOverflow();
    }
    return value;
}
// The failures of the picture files are in imagefile/picture_failures.h.

}  // namespace fractal
