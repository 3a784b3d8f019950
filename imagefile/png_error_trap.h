// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Internal to the PNG reader and writer: libpng reports a fatal error by a
// longjmp back to the setjmp of the call that led to it, so no C++
// exception may pass through its frames. Each call into the library is made
// inside PngGuarded(), whose frame holds that setjmp, and the failure is
// thrown only once the library has jumped out.

#include <png.h>

#include <csetjmp>
#include <string>

namespace fractal {

// The library's words for its last fatal error. Its address is the error
// pointer handed to png_create_read_struct or png_create_write_struct,
// with OnPngError and OnPngWarning.
struct PngErrorText {
    std::string message;
};

// Keeps the message in the PngErrorText behind the error pointer (empty
// when even that fails), then jumps back to PngGuarded().
[[noreturn]] void OnPngError(png_structp png, png_const_charp message);

// Warnings change nothing in the file and are not shown.
void OnPngWarning(png_structp png, png_const_charp message);

// Runs `call`, which calls into the library; after a fatal error runs
// `raise`, which throws. The lambdas hold only references: a jump skips
// every destructor between the failing call and this frame.
template <typename Call, typename Raise>
void PngGuarded(png_structp png, const Call& call, const Raise& raise) {
    if (setjmp(png_jmpbuf(png)) != 0) {
        raise();
        return;
    }
    call();
}

}  // namespace fractal
