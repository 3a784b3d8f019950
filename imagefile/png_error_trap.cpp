// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefile/png_error_trap.h"

namespace fractal {

// Carries a fatal libpng error out by longjmp, leaving its message behind, and drops warnings.
void OnPngError(png_structp png, png_const_charp message) {
    auto* text = static_cast<PngErrorText*>(png_get_error_ptr(png));
    try {
        // Copying the message can throw, which must not unwind through libpng.
        text->message = message;
    } catch (...) {
        text->message.clear();
    }
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp /*png*/, png_const_charp /*message*/) {}

}  // namespace fractal
