// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/failure.h"

namespace fractal {

namespace {

// '<text>' followed by the rest of the message.
std::string Quoted(std::string_view text, std::string_view rest) {
    // The 2 in the reservation is for the quote marks, so the appends need no further allocation.
    // `rest` brings its own leading space: abc becomes 'abc' is not a valid integer value.
    std::string message;
    message.reserve(text.size() + rest.size() + 2);
    message += '\'';
    message.append(text);
    message += '\'';
    message.append(rest);
    return message;
}

}  // namespace

Failure::Failure(FailureKind kind, const std::string& message)
    : std::runtime_error(message), kind_(kind) {}

// kind_ is left out of the initialisers and so starts empty, which is how kind() tells another
// layer's failure from the engine's.
Failure::Failure(const std::string& message) : std::runtime_error(message) {}

// Like the functions below, this only builds the failure; the caller has to throw it.
Failure InvalidFloatText(std::string_view text) {
    return {FailureKind::Conversion, Quoted(text, " is not a valid floating point value")};
}

Failure InvalidIntegerText(std::string_view text) {
    return {FailureKind::Conversion, Quoted(text, " is not a valid integer value")};
}

Failure FloatingOverflow() {
    return {FailureKind::Overflow, "Floating point overflow"};
}

Failure FloatingDivisionByZero() {
    return {FailureKind::DivisionByZero, "Floating point division by zero"};
}

Failure FloatingInvalidOperation() {
    return {FailureKind::InvalidOperation, "Invalid floating point operation"};
}

Failure OutOfSystemResources() {
    return {FailureKind::Resources, "Out of system resources"};
}

}  // namespace fractal
