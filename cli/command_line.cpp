// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <deque>

#include "cli/option_table.h"
#include "cli/value_marks.h"
#include "engine/bound_text.h"
#include "engine/failure.h"
#include "generated/fractal_version.h"
#include "imagefile/jpeg_encoder.h"

namespace fractal {

namespace {

// Says what the option list cannot: the defaults of --view and --out, and
// what the exit status means.
std::string HelpFooter() {
    std::string text = "Default views (XMIN XMAX YMIN YMAX):";
    for (const KindEntry& entry : kKinds) {
        const ViewBounds view = DefaultView(entry.kind);
        text += "\n  " + std::string(entry.name);
        for (const Extended bound : {view.Xmin, view.Xmax, view.Ymin, view.Ymax}) {
            text += " " + FormatBound(bound, ".");
        }
    }
    return text +
           "\nWithout --out the picture is computed and timed but not written."
           "\nWithout --from the options alone make the request; with it, the options"
           " given override what the picture records."
           "\nWithout --rows every row of the picture is rendered."
           "\nWithout --split the picture is rendered rather than cut into bands."
           "\nWithout --join the picture is rendered rather than joined from bands."
           "\nWithout --keep an existing --out file is always rendered again."
           "\nWithout --quiet a render that lasts over a second shows its progress on"
           " standard error when that is a terminal. Ctrl-C stops a render and writes"
           " no file."
           "\nExit status: 0 done, 1 the render or the file failed,"
           " 2 the command line cannot be carried out.";
}

// Options that cannot be given together: the first makes the others.
struct Conflict {
    std::string_view option;
    std::string_view other;
};
constexpr Conflict kConflicts[] = {{"--size", "--width"}, {"--size", "--height"}};

// Where the parser leaves each option's texts: a string for an option of
// one text, a list for the others, a count for a flag.
struct ParsedTexts {
    std::string one;
    std::vector<std::string> many;
    bool flag = false;
};

// The table's options, added to the parser; the texts land in `texts`, one
// entry per row.
std::vector<CLI::Option*> AddOptions(CLI::App& app, std::deque<ParsedTexts>& texts) {
    std::vector<CLI::Option*> added;
    for (const OptionRow& row : OptionTable()) {
        ParsedTexts& parsed = texts.emplace_back();
        const std::string name(row.name);
        CLI::Option* option = nullptr;
        if (row.values == 0) {
            option = app.add_flag(name, parsed.flag, std::string(row.help));
        } else if (row.values == 1) {
            option = app.add_option(name, parsed.one, std::string(row.help));
        } else {
            option = app.add_option(name, parsed.many, std::string(row.help));
            if (row.values == kOneOrMore) {
                option->expected(1, -1);
            } else {
                option->expected(row.values)->allow_extra_args(false);
            }
        }
        if (!row.placeholder.empty()) {
            option->type_name(std::string(row.placeholder));
        }
        if (row.shownDefault != nullptr) {
            option->default_str(row.shownDefault());
        }
        added.push_back(option);
    }
    for (const Conflict& conflict : kConflicts) {
        app.get_option(std::string(conflict.option))
            ->excludes(app.get_option(std::string(conflict.other)));
    }
    return added;
}

// The texts of the options the parser saw, without their marks.
GivenOptions GivenIn(const std::vector<CLI::Option*>& options,
                     const std::deque<ParsedTexts>& texts) {
    GivenOptions given;
    for (size_t i = 0; i < options.size(); ++i) {
        if (options[i]->count() == 0) {
            continue;
        }
        std::vector<std::string>& list = given[options[i]->get_name()];
        if (OptionTable()[i].values == 1) {
            list.push_back(Unmarked(texts[i].one));
        }
        for (const std::string& text : texts[i].many) {
            list.push_back(Unmarked(text));
        }
    }
    return given;
}

// Why the file cannot hold the picture, or "" when it can. A JPEG stream
// cannot describe a picture without pixels, nor one with a side beyond the
// library's limit; such a run is refused before the render, rather than
// leaving an unreadable file or failing after all the work.
std::string WhyFileCannotHold(const RenderJob& job) {
    const RenderRequest& request = job.request;
    if (job.outFormat == PictureFormat::Png && (request.width <= 0 || request.height <= 0)) {
        return "a PNG picture needs at least one pixel";
    }
    if (job.outFormat != PictureFormat::Jpeg) {
        return {};
    }
    if (request.width <= 0 || request.height <= 0) {
        return "a JPEG picture needs at least one pixel";
    }
    if (request.width > kMaxJpegSide || request.height > kMaxJpegSide) {
        const std::string most = std::to_string(kMaxJpegSide);
        return "a JPEG picture is at most " + most + " pixels wide and " + most +
               " high, and this one is " + std::to_string(request.width) + " x " +
               std::to_string(request.height) + " (a .ppm file has no such limit)";
    }
    return {};
}

CommandLineResult Refuse(const std::string& message) {
    CommandLineResult result;
    result.exitCode = kExitUsage;
    result.err = ErrorLines(message);
    return result;
}

std::string CannotWrite(const std::string& path, const std::string& why) {
    return "--out: cannot write '" + path + "': " + why;
}

// What is wrong with the job's --rows or --split, or nothing.
std::string RowsProblem(const RenderJob& job) {
    const int32_t height = job.request.height;
    if (job.split && (*job.split < 1 || *job.split > std::max(height, 1))) {
        return "--split: give 1 to " + std::to_string(std::max(height, 1)) +
               " bands for a picture " + std::to_string(height) + " rows high";
    }
    if (!job.rows) {
        return {};
    }
    const RowRange rows = *job.rows;
    if (rows.count < 1 || rows.first < 0 || rows.first > height - rows.count) {
        return "--rows: " + std::to_string(rows.first) + " " + std::to_string(rows.count) +
               " is not a band of rows within the picture's 0 to " + std::to_string(height - 1);
    }
    if (job.outPath && job.outFormat == PictureFormat::Jpeg) {
        return "--rows: a band is written as .png or .ppm, so that it can be joined without loss";
    }
    return {};
}

// --join takes the band files and --out, and nothing about the request:
// the bands carry it.
std::string JoinProblem(const GivenOptions& given) {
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
    CLI::App app{"Renders an escape-time fractal picture.", std::string(kProgramName)};
    std::deque<ParsedTexts> texts;
    const std::vector<CLI::Option*> options = AddOptions(app, texts);
    app.set_version_flag("--version", NameAndVersion());
    app.footer(HelpFooter());
    CommandLineResult result;
    try {
        const std::vector<std::string> marked = MarkValues(args);
        // CLI11's vector overload takes the arguments last first: it pops
        // each one off the back of the vector.
        std::vector<std::string> reversed(marked.rbegin(), marked.rend());
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        result.out = app.help();
        return result;
    } catch (const CLI::CallForVersion& version) {
        result.out = std::string(version.what()) + "\n";
        return result;
    } catch (const CLI::ParseError& e) {
        return Refuse(Unmarked(e.what()) + "\nRun with --help for more information.");
    }
    const GivenOptions given = GivenIn(options, texts);
    if (given.contains("--join")) {
        if (const std::string problem = JoinProblem(given); !problem.empty()) {
            return Refuse(problem);
        }
    }
    if (given.contains("--keep") && !given.contains("--out")) {
        return Refuse("--keep: give --out FILE, the file to keep");
    }
    try {
        result.job = ConvertOptions(given);
    } catch (const Failure& failure) {
        return Refuse(failure.what());
    }
    if (!result.job->joinPaths.empty()) {
        return result;
    }
    if (const std::string why = WhyFileCannotHold(*result.job); !why.empty()) {
        return Refuse(CannotWrite(*result.job->outPath, why));
    }
    if (const std::string problem = RowsProblem(*result.job); !problem.empty()) {
        return Refuse(problem);
    }
    return result;
}

}  // namespace fractal
