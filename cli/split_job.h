// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/command_line.h"

namespace fractal {

// --split: prints the rows of each band, one band a line, as --rows takes
// them, after meeting any failure that creating the --out file they will
// be joined into would meet. Returns the exit status.
int RunSplit(const RenderJob& job);

// Meets, before any work, the failure that creating the job's --out file
// would meet ("Cannot create file ..."), and writes nothing: --split checks
// the file that its bands will be joined into.
void CheckOutCanBeCreated(const RenderJob& job);

}  // namespace fractal
