// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <vector>

#include "cli/command_line.h"
#include "engine/sweep_watcher.h"

namespace fractal {

// Renders the job: its progress on a terminal, a signal's stop, the file
// with its request, the result line ("300x300 mandelbrot 37 ms"), or with
// --keep the file left as it is. Returns the exit status; throws the
// render's and the file's failures, SweepCancelled after a signal and
// OutputFailure when the result line cannot be printed.
int RunRender(const RenderJob& job);

// Renders the job's rows (all of them without --rows) `bandRows` at a time
// and, with an output file, writes each band as soon as it is done; the file
// replaces an existing one only once its last row is written. A band (with
// --rows) and a whole picture carry their request as texts in PNG and PPM.
// Throws the sweep's, the encoder's and the file's failures. With a watcher,
// every band's sweep counts its columns in it and stops at its stop
// request: SweepCancelled then leaves with the file abandoned. `done`, when
// given, runs once every row is rendered and the file is complete on disk,
// just before it replaces the target (or at the end without a file): what
// it throws abandons the file. A stop asked for until then counts.
void RenderInBands(const RenderJob& job, int32_t bandRows, SweepWatcher* watcher = nullptr,
                   const std::function<void()>& done = {});

// Whether the job's --out file already holds exactly what the job would
// write: a complete picture of the job's size and rows whose texts are the
// ones this render records, this program's version included. A file that
// records nothing (JPEG, a whole PPM), a damaged or foreign one never does.
bool OutRecordsTheJob(const RenderJob& job);

// The texts the job's file records: its request, a band's rows and a
// frame's film; none for JPEG.
std::vector<PictureText> RecordedTexts(const RenderJob& job);

}  // namespace fractal
