// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "cli/command_line.h"

namespace fractal {

// Carries out a film: with --print-views, prints every frame's view,
// "K XMIN XMAX YMIN YMAX" a line in exact bound texts; otherwise it renders
// the frames (only the one --frame names, when given) one after another
// on the job's threads, hands each finished frame to a writer that saves
// it while the next one renders, and prints the result line. A frame file
// that already holds exactly this frame of this film is kept. A signal
// stops it through SweepCancelled: the frames finished stay, no frame
// file or video is left half written. Returns the exit status; throws the
// render's and the files' failures.
int RunFilm(const RenderJob& job);

}  // namespace fractal
