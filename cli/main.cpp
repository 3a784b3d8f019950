// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "cli/bands.h"
#include "cli/command_line.h"
#include "cli/interrupt.h"
#include "cli/progress_line.h"
#include "engine/failure.h"
#include "engine/render_sweep.h"
#include "imagefile/replace_file.h"

namespace {

using fractal::RenderJob;

// The failure as this program words it. Every allocation failure reads the
// same here, whichever part ran out; a file failure adds the system's
// reason ("Cannot create file x.ppm: No such file or directory").
std::string MessageOf(const fractal::Failure& failure) {
    if (failure.kind() == fractal::FailureKind::Resources) {
        return fractal::OutOfSystemResources().what();
    }
    const auto* file = dynamic_cast<const fractal::FileFailure*>(&failure);
    if (file != nullptr && !file->reason().empty()) {
        return std::string(file->what()) + ": " + file->reason();
    }
    return failure.what();
}

int Fail(const std::string& message, int status = fractal::kExitFailure) {
    std::fputs(fractal::ErrorLines(message).c_str(), stderr);
    return status;
}

// Standard output is the program's answer (the help, the version, the
// status line): when it cannot all be written, a full disk or a closed pipe,
// the run has failed.
bool Print(const std::string& text) {
    return std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
}

int OutputFailed() {
    return Fail("standard output: " + std::error_code(errno, std::generic_category()).message());
}

// --split: the rows of each band, one band a line, as --rows takes them.
int PrintSplit(const RenderJob& job) {
    fractal::CheckOutCanBeCreated(job);
    const fractal::RowRange rows = job.rows.value_or(fractal::RowRange{0, job.request.height});
    std::string lines;
    for (const fractal::RowRange band : fractal::SplitRows(rows, *job.split)) {
        lines += std::to_string(band.first) + " " + std::to_string(band.count) + "\n";
    }
    return Print(lines) ? 0 : OutputFailed();
}

// Columns the sweeps of the job's bands run through, all together.
int64_t ColumnsToSweep(const RenderJob& job, int32_t bandRows) {
    const int32_t rows = job.rows ? job.rows->count : job.request.height;
    if (job.request.width <= 0 || rows <= 0) {
        return 0;
    }
    return int64_t{job.request.width} * ((int64_t{rows} + bandRows - 1) / bandRows);
}

// The status line could not be printed; `error` is the errno that says why.
struct OutputFailure {
    int error;
};

// The render, with its progress on a terminal, and stopped by a signal
// (interrupt.h): SweepCancelled then leaves, with any file abandoned.
// `report` runs as the render's last step, the progress line wiped, before
// the file replaces the target: a report that fails writes no file.
void RenderWatched(const RenderJob& job, const std::function<void()>& report) {
    const int32_t bandRows = fractal::BandRowsFor(job.request.width);
    fractal::SweepWatcher watcher;
    const fractal::InterruptStopsSweep interrupt(watcher);
    std::optional<fractal::ProgressLine> progress;
    progress.emplace(watcher, ColumnsToSweep(job, bandRows),
                     !job.quiet && fractal::ProgressLine::StandardErrorIsTerminal());
    fractal::RenderInBands(job, bandRows, &watcher, [&] {
        progress.reset();
        report();
    });
}

// The join, stopped by a signal as a render is.
void JoinWatched(const RenderJob& job) {
    fractal::SweepWatcher watcher;
    const fractal::InterruptStopsSweep interrupt(watcher);
    fractal::JoinBands(job.joinPaths, *job.outPath, job.outFormat, &watcher);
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
    return line + std::string(fractal::KindName(job.request.kind));
}

// Someone at a terminal who left out --out learns why no file appeared;
// a script's standard error is left as it was.
void SayNothingWasWritten(const RenderJob& job) {
    if (!job.outPath && !job.quiet && fractal::ProgressLine::StandardErrorIsTerminal()) {
        std::fputs(fractal::ErrorLines("nothing was written: give --out FILE (.ppm, .png or .jpg) "
                                       "to write the picture")
                       .c_str(),
                   stderr);
    }
}

int Run(const RenderJob& job) {
    if (job.split) {
        return PrintSplit(job);
    }
    if (!job.joinPaths.empty()) {
        JoinWatched(job);
        return 0;
    }
    if (job.keep && fractal::OutRecordsTheJob(job)) {
        return Print(PictureLine(job) + " kept\n") ? 0 : OutputFailed();
    }
    const auto start = std::chrono::steady_clock::now();
    RenderWatched(job, [&] {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
        if (!Print(PictureLine(job) + " " + std::to_string(ms) + " ms\n")) {
            throw OutputFailure{errno};
        }
    });
    SayNothingWasWritten(job);
    return 0;
}

int Main(const std::vector<std::string>& args) {
    const fractal::CommandLineResult parsed = fractal::ReadCommandLine(args);
    std::fputs(parsed.err.c_str(), stderr);
    if (!Print(parsed.out)) {
        return OutputFailed();
    }
    if (!parsed.job) {
        return parsed.exitCode;
    }
    return Run(*parsed.job);
}

// A standard stream the program was started without is taken by /dev/null,
// opened for reading only: writes to it still fail as on a closed one, and
// no file the program opens can take its number and receive its text.
void TakeClosedStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (null >= 0 && null != fd) {
                close(null);
                return;
            }
        }
    }
}

// After a signal asked the program to stop: it ends by that signal.
void EndByReceivedSignal() {
    const int signal = fractal::InterruptStopsSweep::Received();
    if (signal != 0) {
        fractal::EndBySignal(signal);
    }
}

}  // namespace

int main(int argc, char** argv) {
    TakeClosedStandardStreams();
    fractal::ReportFileSizeLimitAsWriteFailure();
    try {
        return Main(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const fractal::SweepCancelled&) {
        // Stopped by a signal: the files are abandoned, the line is wiped.
        EndByReceivedSignal();
        return Fail("interrupted");
    } catch (const OutputFailure& failure) {
        // A closed pipe raised SIGPIPE as well.
        EndByReceivedSignal();
        errno = failure.error;
        return OutputFailed();
    } catch (const fractal::Failure& failure) {
        // A band to join that is not fit to be joined is an input that
        // cannot be carried out, like a bad option.
        return Fail(MessageOf(failure), failure.kind() == fractal::FailureKind::FileRead
                                            ? fractal::kExitUsage
                                            : fractal::kExitFailure);
    } catch (const std::bad_alloc&) {
        return Fail(fractal::OutOfSystemResources().what());
    } catch (const std::exception& other) {
        // Not expected; still a message and a status rather than an abort.
        return Fail(other.what());
    }
}
