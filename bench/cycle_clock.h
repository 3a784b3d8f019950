// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace fractal::bench {

// Nanoseconds a core cycle takes now, timed on a chain of dependent integer
// adds (one a cycle on every x86 core), so that times measured in the same
// run can be given in cycles and machines compared whatever their clocks.
double NanosecondsPerCycle();

}  // namespace fractal::bench
