// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "engine/sweep_watcher.h"

namespace fractal {

// --join: joins the job's band files into its --out file, stopped by a
// signal as a render is. Returns the exit status; throws JoinBands'
// failures.
int RunJoin(const RenderJob& job);

// Joins the band files `paths` (PNG or PPM, any order) into one picture in
// `out`, streaming as many rows at a time as a render of that width would;
// the same bytes as the whole render. Each band is read once: the file that
// was checked is the file copied. Refuses, with PictureFailureKind::FileRead
// before anything is written, bands of different requests, rows covered
// twice or not at all, and files that are not bands of this program. With a
// watcher, a stop request abandons the file (SweepCancelled) as for a render.
// `afterChecks`, when given, runs between the checks and the first copy.
void JoinBands(const std::vector<std::string>& paths, const std::string& out, PictureFormat format,
               SweepWatcher* watcher = nullptr, const std::function<void()>& afterChecks = {});

}  // namespace fractal
