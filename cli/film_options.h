// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "cli/option_table.h"

namespace fractal {

// The conversions of the film options' rows of the option table: each
// fills its part of the draft's film, which the first of them makes.
void ConvertZoomTo(const std::vector<std::string>& texts, JobDraft& draft);
void ConvertFrames(const std::vector<std::string>& texts, JobDraft& draft);
void ConvertPrintViews(const std::vector<std::string>& texts, JobDraft& draft);
void ConvertFrame(const std::vector<std::string>& texts, JobDraft& draft);
void ConvertFps(const std::vector<std::string>& texts, JobDraft& draft);
void ConvertFramesFrom(const std::vector<std::string>& texts, JobDraft& draft);
std::string StartFps();

// True when any film option was given.
bool FilmAsked(const GivenOptions& given);

// What is wrong with a film's options before they are converted (the
// options that go with a film, and --out's ending), or "".
std::string FilmOptionsProblem(const GivenOptions& given);

// What is wrong with the options given with --frames-from, which takes the
// pictures' pattern, the video's --out and --fps, and nothing of the
// request (the frames carry it), or "".
std::string FramesFromProblem(const GivenOptions& given);

// Completes the film of a converted job: its start view, the frame --frame
// names, and where its frames go. Returns what is wrong, or "".
std::string FinishFilm(RenderJob& job);

}  // namespace fractal
