// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/film_job.h"
#include "engine/render_sweep.h"
#include "imagefile/picture_stream.h"
#include "imagefile/request_texts.h"

namespace fractal {

// What fractal-render was asked to do, converted and ready to sweep.
struct RenderJob {
    // The request but its view, which is mapped only when the render starts,
    // so that a span beyond the range fails the render, not the command line.
    RenderRequest request;
    ViewBounds bounds{};
    std::optional<std::string> outPath;
    PictureFormat outFormat = PictureFormat::Ppm;
    int32_t threads = 1;  // 1 or more; 1 renders on the calling thread alone
    // Only these rows of the picture the request describes (--rows).
    std::optional<RowRange> rows;
    // --split N: print the rows of N bands instead of rendering.
    std::optional<int32_t> split;
    // --join: the band files to join into outPath instead of rendering.
    std::vector<std::string> joinPaths;
    // --quiet: no progress line on standard error.
    bool quiet = false;
    // --keep: an existing outPath that records exactly this job is kept
    // rather than rendered again.
    bool keep = false;
    // --zoom-to and the other film options: a film of frames from the view.
    std::optional<FilmJob> film;
    // --from a frame of a film, at its own view: the picture is that frame
    // again, and records so.
    std::optional<FilmFrame> frame;
};

// Outcome of reading the command line: either a job, or text to print and
// an exit status (help, usage errors, fields that do not convert).
struct CommandLineResult {
    std::optional<RenderJob> job;
    int exitCode = 0;
    std::string out;  // for stdout
    std::string err;  // for stderr
};

// Exit status for a command line that cannot be carried out.
constexpr int kExitUsage = 2;
// Exit status for a render that failed (overflow, resources, file).
constexpr int kExitFailure = 1;

// The name every message of the program starts with.
constexpr std::string_view kProgramName = "fractal-render";

// The name with the version, "fractal-render 0.1.0": the answer to
// --version, and the maker a file records.
std::string NameAndVersion();

// `message` as lines of standard error: each line starts with the program's
// name, as in "fractal-render: Floating point overflow".
std::string ErrorLines(std::string_view message);

CommandLineResult ReadCommandLine(const std::vector<std::string>& args);

}  // namespace fractal
