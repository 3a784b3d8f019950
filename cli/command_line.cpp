// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/command_line.h"

#include <algorithm>

#include "cli/film_options.h"
#include "cli/help_text.h"
#include "cli/option_reader.h"
#include "cli/option_table.h"
#include "engine/failure.h"
#include "generated/fractal_version.h"
#include "imagefile/picture_format.h"
#include "videofile/video_file.h"

namespace fractal {

namespace {

// Turns the arguments into one of three results: a job to run, text to print for --help or
// --version, or a refusal with the usage exit code and its message. ReadCommandLine first checks
// which options may stand together, then converts their values, then checks the finished job
// against its picture size, format and rows. The first problem found ends the reading. A refusal
// is built as a fresh result, so a job already converted is not passed on with it.
CommandLineResult Refuse(const std::string& message) {
    CommandLineResult result;
    result.exitCode = kExitUsage;
    result.err = ErrorLines(message);
    return result;
}

std::string CannotWrite(const std::string& path, const std::string& why) {
    return "--out: cannot write '" + path + "': " + why;
}

// What is wrong with the --split of a job whose --rows are sound: the rows
// it renders are cut into bands of at least one row each.
std::string SplitProblem(const RenderJob& job) {
    const int32_t height = job.request.height;
    if (!job.split) {
        return {};
    }
    // Without this case the message further down would offer "1 to 0 bands".
    if (!job.rows && height < 1) {
        return "--split: a picture " + std::to_string(height) + " rows high has no rows to split";
    }
    // A job without --rows splits the whole picture, one with them only its own band.
    const RowRange rows = job.rows.value_or(RowRange{0, height});
    if (*job.split >= 1 && *job.split <= rows.count) {
        return {};
    }
    if (!job.rows) {
        return "--split: give 1 to " + std::to_string(height) + " bands for a picture " +
               std::to_string(height) + " rows high";
    }
    return "--split: give 1 to " + std::to_string(rows.count) + " bands for the " +
           std::to_string(rows.count) + " rows " + std::to_string(rows.first) + " to " +
           std::to_string(int64_t{rows.first} + rows.count - 1);
}

// What is wrong with the job's --rows or --split, or nothing. The sums are
// taken in 64 bits: a height or a count may be any 32-bit integer. Rows
// that `from`, the picture of --from, records are named as its own.
std::string RowsProblem(const RenderJob& job, const std::string* from) {
    const int64_t height = job.request.height;
    if (job.rows) {
        const RowRange rows = *job.rows;
        const std::string within = "within the picture's 0 to " + std::to_string(height - 1);
        // The subtraction keeps the test exact at the lower edge: in 100 rows, a band of 11 may
        // start at 89 but not at 90.
        const bool outside = rows.count < 1 || rows.first < 0 || rows.first > height - rows.count;
        if (outside && from != nullptr) {
            return "--from: " + *from + " is a band of rows " + std::to_string(rows.first) +
                   " to " + std::to_string(int64_t{rows.first} + rows.count - 1) +
                   ", which are not " + within;
        }
        if (outside) {
            return "--rows: " + std::to_string(rows.first) + " " + std::to_string(rows.count) +
                   " is not a band of rows " + within;
        }
        if (job.outPath && job.outFormat == PictureFormat::Jpeg) {
            return "--rows: a band is written as .png or .ppm, so that it can be joined without "
                   "loss";
        }
    }
    // Reached only once the rows are known to be sound, which the split's count of bands relies
    // on.
    return SplitProblem(job);
}

// --join takes the band files and --out, and nothing about the request:
// the bands carry it.
std::string JoinProblem(const GivenOptions& given) {
    // The table marks which options describe the request, so an option added there with that mark
    // is refused here too.
    for (const OptionRow& row : OptionTable()) {
        if (row.request && given.contains(row.name)) {
            return "--join: " + std::string(row.name) +
                   " cannot be given: the bands carry their request";
        }
    }
    if (!given.contains("--out")) {
        return "--join: give --out FILE for the joined picture";
    }
    return {};
}

}  // namespace

std::string ErrorLines(std::string_view message) {
    std::string lines;
    size_t start = 0;
    // The body runs before the test, so an empty message still gives one line with the program's
    // name. A newline at the very end adds no empty line, as start is then past the last
    // character.
    do {
        const size_t end = std::min(message.find('\n', start), message.size());
        lines.append(kProgramName).append(": ").append(message.substr(start, end - start));
        lines += '\n';
        start = end + 1;
    } while (start < message.size());
    return lines;
}

std::string NameAndVersion() {
    return std::string(kProgramName) + " " + std::string(kProjectVersion);
}

CommandLineResult ReadCommandLine(const std::vector<std::string>& args) {
    CommandLineResult result;
    OptionWords words;
    try {
        words = ReadOptionWords(args);
    } catch (const Failure& failure) {
        return Refuse(failure.what());
    }
    // Answered before the options are checked against each other, so --help works beside a
    // combination that would be refused.
    if (words.answer == "--help") {
        result.out = HelpText();
        return result;
    }
    if (words.answer == "--version") {
        result.out = NameAndVersion() + "\n";
        return result;
    }
    const GivenOptions& given = words.given;
    if (given.contains("--join")) {
        if (const std::string problem = JoinProblem(given); !problem.empty()) {
            return Refuse(problem);
        }
    }
    if (given.contains("--keep") && !given.contains("--out")) {
        return Refuse("--keep: give --out FILE, the file to keep");
    }
    if (given.contains("--frames-from")) {
        if (const std::string problem = FramesFromProblem(given); !problem.empty()) {
            return Refuse(problem);
        }
    }
    // --frames-from has its own check above, so it is kept out of the film checks and of
    // FinishFilm below.
    const bool film = FilmAsked(given) && !given.contains("--frames-from");
    if (film && !given.contains("--join")) {
        if (const std::string problem = FilmOptionsProblem(given); !problem.empty()) {
            return Refuse(problem);
        }
    }
    try {
        result.job = ConvertOptions(given);
    } catch (const Failure& failure) {
        return Refuse(failure.what());
    }
    // A join or a film from existing frames stops here; the size, format and row checks below are
    // for a request that is to be rendered.
    if (!result.job->joinPaths.empty() || (result.job->film && result.job->film->framesFrom)) {
        return result;
    }
    if (film) {
        if (const std::string problem = FinishFilm(*result.job); !problem.empty()) {
            return Refuse(problem);
        }
    } else if (result.job->outPath && VideoFormatOf(*result.job->outPath)) {
        return Refuse(CannotWrite(*result.job->outPath,
                                  "a video is made of a film (--zoom-to and --frames); a "
                                  "picture's file name ends in .ppm, .png or .jpg"));
    }
    // A file that cannot hold the picture is refused before the render,
    // rather than left unreadable or failed after all the work.
    const RenderJob& job = *result.job;
    // The reason is worked out for every job but counts only with --out, as a job without a file
    // has no format to fail.
    if (const std::string why =
            WhyFormatCannotHold(job.outFormat, job.request.width, job.request.height);
        job.outPath && !why.empty()) {
        return Refuse(CannotWrite(*job.outPath, why));
    }
    // Decides who is named in the message: --rows on the command line takes the blame itself,
    // otherwise the last --from picture does.
    const bool rowsRecorded = given.contains("--from") && !given.contains("--rows");
    if (const std::string problem =
            RowsProblem(*result.job, rowsRecorded ? &given.at("--from").back() : nullptr);
        !problem.empty()) {
        return Refuse(problem);
    }
    return result;
}

}  // namespace fractal
