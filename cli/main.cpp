// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/film.h"
#include "cli/interrupt.h"
#include "cli/join_job.h"
#include "cli/output.h"
#include "cli/render_job.h"
#include "cli/split_job.h"
#include "engine/failure.h"
#include "imagefile/picture_failures.h"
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

// main() only reads the command line and hands the job to its kind's unit.
int Main(const std::vector<std::string>& args) {
    const fractal::CommandLineResult parsed = fractal::ReadCommandLine(args);
    std::fputs(parsed.err.c_str(), stderr);
    if (!fractal::PrintAnswer(parsed.out)) {
        return fractal::StandardOutputFailed();
    }
    if (!parsed.job) {
        return parsed.exitCode;
    }
    const RenderJob& job = *parsed.job;
    if (job.film) {
        return fractal::RunFilm(job);
    }
    if (job.split) {
        return fractal::RunSplit(job);
    }
    if (!job.joinPaths.empty()) {
        return fractal::RunJoin(job);
    }
    return fractal::RunRender(job);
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
        return fractal::Fail("interrupted", fractal::kExitFailure);
    } catch (const fractal::OutputFailure& failure) {
        // A closed pipe raised SIGPIPE as well.
        EndByReceivedSignal();
        errno = failure.error;
        return fractal::StandardOutputFailed();
    } catch (const fractal::Failure& failure) {
        // A band to join that is not fit to be joined is an input that
        // cannot be carried out, like a bad option.
        return fractal::Fail(MessageOf(failure), fractal::PictureKindOf(failure) ==
                                                         fractal::PictureFailureKind::FileRead
                                                     ? fractal::kExitUsage
                                                     : fractal::kExitFailure);
    } catch (const std::bad_alloc&) {
        return fractal::Fail(fractal::OutOfSystemResources().what(), fractal::kExitFailure);
    } catch (const std::exception& other) {
        // Not expected; still a message and a status rather than an abort.
        return fractal::Fail(other.what(), fractal::kExitFailure);
    }
}
