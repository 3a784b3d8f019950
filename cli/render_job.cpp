// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/render_job.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "cli/bands.h"
#include "cli/interrupt.h"
#include "cli/output.h"
#include "cli/progress_line.h"
#include "engine/failure.h"
#include "imagefile/grid_picture.h"
#include "imagefile/picture_format.h"
#include "imagefile/picture_reader.h"
#include "imagefile/request_texts.h"

namespace fractal {

namespace {

// Columns the sweeps of the job's bands run through, all together.
int64_t ColumnsToSweep(const RenderJob& job, int32_t bandRows) {
    const int32_t rows = job.rows ? job.rows->count : job.request.height;
    if (job.request.width <= 0 || rows <= 0) {
        return 0;
    }
    return int64_t{job.request.width} * ((int64_t{rows} + bandRows - 1) / bandRows);
}

// The render, with its progress on a terminal, and stopped by a signal
// (interrupt.h): SweepCancelled then leaves, with any file abandoned.
// `report` runs as the render's last step, the progress line wiped, before
// the file replaces the target: a report that fails writes no file.
void RenderWatched(const RenderJob& job, const std::function<void()>& report) {
    const int32_t bandRows = BandRowsFor(job.request.width);
    SweepWatcher watcher;
    const InterruptStopsSweep interrupt(watcher);
    std::optional<ProgressLine> progress;
    progress.emplace(watcher, ColumnsToSweep(job, bandRows),
                     !job.quiet && ProgressLine::StandardErrorIsTerminal());
    RenderInBands(job, bandRows, &watcher, [&] {
        progress.reset();
        report();
    });
}

// "1200x1200 mandelbrot"; a band names its own size and rows,
// "1200x400 rows 400-799 mandelbrot".
std::string PictureLine(const RenderJob& job) {
    const int32_t height = job.rows ? job.rows->count : job.request.height;
    std::string line = std::to_string(job.request.width) + "x" + std::to_string(height) + " ";
    if (job.rows) {
        line += "rows " + std::to_string(job.rows->first) + "-" +
                std::to_string(job.rows->first + job.rows->count - 1) + " ";
    }
    return line + std::string(KindName(job.request.kind));
}

// Someone at a terminal who left out --out learns why no file appeared;
// a script's standard error is left as it was.
void SayNothingWasWritten(const RenderJob& job) {
    if (!job.outPath && !job.quiet && ProgressLine::StandardErrorIsTerminal()) {
        const std::string hint = "nothing was written: give --out FILE (" + FormatEndingsInWords() +
                                 ") to write the picture";
        std::fputs(ErrorLines(hint).c_str(), stderr);
    }
}

}  // namespace

void RenderInBands(const RenderJob& job, int32_t bandRows, SweepWatcher* watcher,
                   const std::function<void()>& done) {
    RenderRequest request = job.request;
    request.view = MappingOf(job.bounds);
    const RowRange rows = job.rows.value_or(RowRange{0, std::max(request.height, 0)});
    std::optional<PictureFile> file;
    if (job.outPath) {
        file.emplace(*job.outPath, job.outFormat, request.width, rows.count, RecordedTexts(job));
    }
    for (int32_t first = rows.first; first < rows.first + rows.count; first += bandRows) {
        const RowRange band{first, std::min(bandRows, rows.first + rows.count - first)};
        const PixelGrid grid = RenderRows(request, band, job.threads, watcher);
        if (file) {
            file->WriteRows(RgbPictureFromGrid(grid));
        }
    }
    // A stop asked for while the last band was written, the file flushed or
    // the result reported still counts: until the file takes the target's
    // place, nothing is done.
    const auto lastLook = [&] {
        StopIfAsked(watcher);
        if (done) {
            done();
        }
        StopIfAsked(watcher);
    };
    if (file) {
        file->Commit(lastLook);
    } else {
        lastLook();
    }
}

std::vector<PictureText> RecordedTexts(const RenderJob& job) {
    RecordedRequest recorded{job.request, job.bounds, job.rows, NameAndVersion()};
    recorded.frame = job.frame;
    return TextsToRecord(recorded, job.outFormat);
}

bool OutRecordsTheJob(const RenderJob& job) {
    const RowRange rows = job.rows.value_or(RowRange{0, job.request.height});
    const std::vector<PictureText> texts = RecordedTexts(job);
    if (!job.outPath || texts.empty()) {
        return false;
    }
    try {
        const std::unique_ptr<PictureReader> reader = OpenPicture(*job.outPath);
        if (reader->texts() != texts || reader->width() != job.request.width ||
            reader->height() != rows.count) {
            return false;
        }
        // Every row is read, so that a file cut short or damaged anywhere is
        // rendered again rather than kept.
        const int32_t bandRows = BandRowsFor(job.request.width);
        for (int32_t done = 0; done < rows.count; done += bandRows) {
            reader->ReadRows(bandRows);
        }
        reader->Finish();
    } catch (const Failure&) {
        return false;
    }
    return true;
}

int RunRender(const RenderJob& job) {
    if (job.keep && OutRecordsTheJob(job)) {
        return PrintAnswer(PictureLine(job) + " kept\n") ? 0 : StandardOutputFailed();
    }
    const auto start = std::chrono::steady_clock::now();
    RenderWatched(job, [&] {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
        if (!PrintAnswer(PictureLine(job) + " " + std::to_string(ms) + " ms\n")) {
            throw OutputFailure{errno};
        }
    });
    SayNothingWasWritten(job);
    return 0;
}

}  // namespace fractal
