// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Internal to the JPEG encoder: libjpeg's C frames must never be unwound by
// a C++ exception, so a fatal library error jumps back to the setjmp of the
// caller, which releases the library's state and only then throws.

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace fractal {

// The library only ever sees `manager`; the fatal-error routine finds the
// rest of the trap behind it.
struct JpegErrorTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Fills the trap with the library's standard error manager, then makes fatal
// errors longjmp to trap.jump (with trap.manager.msg_code telling which) and
// makes warnings and trace messages vanish. Returns the manager to put in
// the compress object's `err`.
jpeg_error_mgr* InstallJpegErrorTrap(JpegErrorTrap& trap);

}  // namespace fractal
