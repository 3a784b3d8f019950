// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace fractal {

// Rows rendered and written at a time: at most 256, fewer for pictures so
// wide that 256 rows would hold more than 2^22 cells, at least 1. The
// memory of a render is bounded by this band, whatever the picture's height.
int32_t BandRowsFor(int32_t width);

// `rows` cut into `bands` consecutive bands whose counts differ by at most
// one, in order from the top; bands must be 1 to rows.count.
std::vector<RowRange> SplitRows(RowRange rows, int32_t bands);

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

// Meets, before any work, the failure that creating the job's --out file
// would meet ("Cannot create file ..."), and writes nothing: --split checks
// the file that its bands will be joined into.
void CheckOutCanBeCreated(const RenderJob& job);

// Joins the band files `paths` (PNG or PPM, any order) into one picture in
// `out`, streaming as many rows at a time as a render of that width would;
// the same bytes as the whole render. Each band is read once: the file that
// was checked is the file copied. Refuses, with FailureKind::FileRead before
// anything is written, bands of different requests, rows covered twice or
// not at all, and files that are not bands of this program. With a watcher,
// a stop request abandons the file (SweepCancelled) as for a render.
// `afterChecks`, when given, runs between the checks and the first copy.
void JoinBands(const std::vector<std::string>& paths, const std::string& out, PictureFormat format,
               SweepWatcher* watcher = nullptr, const std::function<void()>& afterChecks = {});

}  // namespace fractal
