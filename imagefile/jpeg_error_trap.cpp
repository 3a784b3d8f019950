// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefile/jpeg_error_trap.h"

#include <type_traits>

namespace fractal {

namespace {

// The cast from the manager back to its trap is valid only for this layout.
static_assert(std::is_standard_layout_v<JpegErrorTrap>);

[[noreturn]] void JumpBack(j_common_ptr cinfo) {
    JpegErrorTrap* trap = reinterpret_cast<JpegErrorTrap*>(cinfo->err);
    std::longjmp(trap->jump, 1);
}

// Library warnings are not shown to the user, and nothing goes to stderr.
void DiscardMessage(j_common_ptr, int) {}
void DiscardOutput(j_common_ptr) {}

}  // namespace

jpeg_error_mgr* InstallJpegErrorTrap(JpegErrorTrap& trap) {
    jpeg_error_mgr* manager = jpeg_std_error(&trap.manager);
    manager->error_exit = JumpBack;
    manager->emit_message = DiscardMessage;
    manager->output_message = DiscardOutput;
    return manager;
}

}  // namespace fractal
