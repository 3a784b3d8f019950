// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>

#include "engine/bound_text.h"
#include "engine/default_request.h"
#include "engine/failure.h"
#include "engine/integer_text.h"
#include "generated/fractal_version.h"
#include "imagefile/jpeg_encoder.h"
#include "imagefile/picture_reader.h"
#include "imagefile/request_texts.h"

namespace fractal {

namespace {

// Bounds and the constant are written with a full stop on the command line,
// whatever the user's locale.
constexpr std::string_view kSeparator = ".";

// The options' texts, each starting as the window's start value.
struct RawOptions {
    std::string kind{KindName(FractalKind::Mandelbrot)};
    std::vector<std::string> view;
    std::string size;
    std::string width = FormatInteger(kStartSize);
    std::string height = FormatInteger(kStartSize);
    std::string iterations = FormatInteger(kStartMaxIterations);
    std::vector<std::string> factors{FormatInteger(kStartFactors.RedFactor),
                                     FormatInteger(kStartFactors.GreenFactor),
                                     FormatInteger(kStartFactors.BlueFactor)};
    std::vector<std::string> constant{FormatBound(kStartConstant.Re, kSeparator),
                                      FormatBound(kStartConstant.Im, kSeparator)};
    std::string out;
    std::string threads;
    // Whether the option was given at all: an empty text given is a text
    // like any other, and refused as one.
    bool sizeGiven = false;
    bool outGiven = false;
    bool threadsGiven = false;
    std::string from;
    std::vector<std::string> rows;
    std::string split;
    std::vector<std::string> join;
    bool quiet = false;
};

// The names --kind accepts.
std::vector<std::string> KindNames() {
    std::vector<std::string> names;
    names.reserve(std::size(kKinds));
    for (const KindEntry& entry : kKinds) {
        names.emplace_back(entry.name);
    }
    return names;
}

// The parser has checked the name already.
FractalKind KindNamed(const std::string& name) {
    return KindFromName(name).value_or(FractalKind::Mandelbrot);
}

// Says what the option list cannot: the defaults of --view and --out, and
// what the exit status means.
std::string HelpFooter() {
    std::string text = "Default views (XMIN XMAX YMIN YMAX):";
    for (const KindEntry& entry : kKinds) {
        const ViewBounds view = DefaultView(entry.kind);
        text += "\n  " + std::string(entry.name);
        for (const Extended bound : {view.Xmin, view.Xmax, view.Ymin, view.Ymax}) {
            text += " " + FormatBound(bound, kSeparator);
        }
    }
    return text +
           "\nWithout --out the picture is computed and timed but not written."
           "\nWithout --from the options alone make the request; with it, the options"
           " given override what the picture records."
           "\nWithout --rows every row of the picture is rendered."
           "\nWithout --split the picture is rendered rather than cut into bands."
           "\nWithout --join the picture is rendered rather than joined from bands."
           "\nWithout --quiet a render that lasts over a second shows its progress on"
           " standard error when that is a terminal. Ctrl-C stops a render and writes"
           " no file."
           "\nExit status: 0 done, 1 the render or the file failed,"
           " 2 the command line cannot be carried out.";
}

// The options whose presence matters beyond their text.
struct GivenOptions {
    CLI::Option* size = nullptr;
    CLI::Option* out = nullptr;
    CLI::Option* threads = nullptr;
};

// The placeholders in the help are the words the descriptions use: N for an
// integer, X for a number with a fraction, KIND and FILE.
GivenOptions AddOptions(CLI::App& app, RawOptions& raw) {
    GivenOptions given;
    app.add_option("--kind", raw.kind, "Fractal kind")
        ->type_name("KIND")
        ->check(CLI::IsMember(KindNames()))
        ->capture_default_str();
    app.add_option("--view", raw.view,
                   "View bounds XMIN XMAX YMIN YMAX (default: the kind's, below)")
        ->type_name("X")
        ->expected(4)
        ->allow_extra_args(false);
    given.size =
        app.add_option("--size", raw.size,
                       "Picture width and height N (default: " + FormatInteger(kStartSize) + " x " +
                           FormatInteger(kStartSize) + ")")
            ->type_name("N");
    auto* width = app.add_option("--width", raw.width, "Picture width")
                      ->type_name("N")
                      ->capture_default_str();
    auto* height = app.add_option("--height", raw.height, "Picture height")
                       ->type_name("N")
                       ->capture_default_str();
    given.size->excludes(width)->excludes(height);
    app.add_option("--iterations", raw.iterations, "Iteration cap")
        ->type_name("N")
        ->capture_default_str();
    app.add_option("--factors", raw.factors, "Colour factors R G B")
        ->type_name("N")
        ->expected(3)
        ->capture_default_str();
    app.add_option("--c", raw.constant, "Julia constant RE IM")
        ->type_name("X")
        ->expected(2)
        ->capture_default_str();
    given.out = app.add_option("--out", raw.out, "Write the picture to FILE (.ppm, .png or .jpg)")
                    ->type_name("FILE");
    app.add_option("--from", raw.from,
                   "Render the request recorded in PICTURE.png; other options override it")
        ->type_name("PICTURE.png");
    app.add_option("--rows", raw.rows, "Render only rows FIRST to FIRST + COUNT - 1")
        ->type_name("N")
        ->expected(2)
        ->allow_extra_args(false);
    app.add_option("--split", raw.split,
                   "Print FIRST COUNT of each of N bands covering the picture, then stop")
        ->type_name("N");
    app.add_option("--join", raw.join, "Join band files (.png or .ppm) into the --out file")
        ->type_name("BAND")
        ->expected(1, -1);
    app.add_flag("--quiet", raw.quiet, "Show no progress on standard error");
    given.threads = app.add_option("--threads", raw.threads,
                                   "Threads to render on; 1 renders on this thread alone "
                                   "(default: all hardware threads)")
                        ->type_name("N");
    return given;
}

// Runs `convert`, naming `option` in the message of the failure it raises:
// "--iterations: 'abc' is not a valid integer value".
template <typename Convert>
auto ForOption(std::string_view option, Convert convert) {
    try {
        return convert();
    } catch (const Failure& failure) {
        throw Failure(failure.kind(), std::string(option) + ": " + failure.what());
    }
}

int32_t IntegerOf(std::string_view option, const std::string& text) {
    return ForOption(option, [&] { return ParseInteger(text); });
}

Extended BoundOf(std::string_view option, const std::string& text) {
    return ForOption(option, [&] { return ParseBound(text, kSeparator); });
}

// A thread count is an integer of 1 or more; the default is every hardware
// thread.
int32_t ThreadsFrom(const RawOptions& raw) {
    if (!raw.threadsGiven) {
        return HardwareThreads();
    }
    const int32_t threads = IntegerOf("--threads", raw.threads);
    if (threads < 1) {
        throw Failure(FailureKind::Conversion, "--threads: '" + raw.threads +
                                                   "' is not a valid number of threads: give 1 "
                                                   "or more");
    }
    return threads;
}

// Which of the options that make up the request the command line gave;
// with --from, the others come from the picture.
struct RequestOptionsGiven {
    bool kind = false;
    bool view = false;
    bool width = false;
    bool height = false;
    bool iterations = false;
    bool factors = false;
    bool constant = false;
    bool rows = false;
};

RequestOptionsGiven RequestOptionsIn(const CLI::App& app) {
    RequestOptionsGiven given;
    given.kind = app.count("--kind") > 0;
    given.view = app.count("--view") > 0;
    given.width = app.count("--size") > 0 || app.count("--width") > 0;
    given.height = app.count("--size") > 0 || app.count("--height") > 0;
    given.iterations = app.count("--iterations") > 0;
    given.factors = app.count("--factors") > 0;
    given.constant = app.count("--c") > 0;
    given.rows = app.count("--rows") > 0;
    return given;
}

// Converts the texts in a fixed order, so the first bad one is reported.
// An option that was not given takes the value `recorded` holds, when
// there is one.
RenderJob Convert(const RawOptions& raw, const RequestOptionsGiven& given,
                  const std::optional<RecordedRequest>& recorded) {
    const auto take = [&](bool option) { return option || !recorded; };
    RenderJob job;
    RenderRequest& request = job.request;
    request.kind = take(given.kind) ? KindNamed(raw.kind) : recorded->request.kind;
    request.EscapeLimit = EscapeLimitFor(request.kind);
    const char* widthOption = raw.sizeGiven ? "--size" : "--width";
    const char* heightOption = raw.sizeGiven ? "--size" : "--height";
    request.width = take(given.width) ? IntegerOf(widthOption, raw.sizeGiven ? raw.size : raw.width)
                                      : recorded->request.width;
    request.height = take(given.height)
                         ? IntegerOf(heightOption, raw.sizeGiven ? raw.size : raw.height)
                         : recorded->request.height;
    request.MaxIterations = take(given.iterations) ? IntegerOf("--iterations", raw.iterations)
                                                   : recorded->request.MaxIterations;
    request.factors = take(given.factors) ? ColorFactors{IntegerOf("--factors", raw.factors[0]),
                                                         IntegerOf("--factors", raw.factors[1]),
                                                         IntegerOf("--factors", raw.factors[2])}
                                          : recorded->request.factors;
    request.C_real =
        take(given.constant) ? BoundOf("--c", raw.constant[0]) : recorded->request.C_real;
    request.C_imag =
        take(given.constant) ? BoundOf("--c", raw.constant[1]) : recorded->request.C_imag;
    job.bounds = DefaultView(request.kind);
    if (!raw.view.empty()) {
        job.bounds = {BoundOf("--view", raw.view[0]), BoundOf("--view", raw.view[1]),
                      BoundOf("--view", raw.view[2]), BoundOf("--view", raw.view[3])};
    } else if (recorded) {
        job.bounds = recorded->bounds;
    }
    if (!raw.rows.empty()) {
        job.rows = RowRange{IntegerOf("--rows", raw.rows[0]), IntegerOf("--rows", raw.rows[1])};
    } else if (recorded && !given.rows) {
        job.rows = recorded->rows;
    }
    if (!raw.split.empty()) {
        job.split = IntegerOf("--split", raw.split);
    }
    if (raw.outGiven) {
        job.outPath = raw.out;
    }
    job.threads = ThreadsFrom(raw);
    job.quiet = raw.quiet;
    return job;
}

// The format a file name asks for. A name that is only the ending (".ppm")
// is a hidden file of that name.
std::optional<PictureFormat> FormatOf(const std::string& path) {
    if (path.ends_with(".ppm")) {
        return PictureFormat::Ppm;
    }
    if (path.ends_with(".jpg")) {
        return PictureFormat::Jpeg;
    }
    if (path.ends_with(".png")) {
        return PictureFormat::Png;
    }
    return std::nullopt;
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

// The parser takes an argument that starts with "-" and anything but a digit
// for an option, so "-.5" would be read as an option "-.". No option here
// starts with "-" and a sign, dot or other non-letter, so such arguments are
// values: they are marked before parsing and unmarked afterwards.
constexpr char kValueMark = '\x1f';

bool IsValueLikeOption(const std::string& arg) {
    const bool letter = arg.size() >= 2 && std::isalpha(static_cast<unsigned char>(arg[1])) != 0;
    return arg.size() >= 2 && arg[0] == '-' && arg[1] != '-' && !letter;
}

std::vector<std::string> MarkValues(const std::vector<std::string>& args) {
    std::vector<std::string> marked;
    marked.reserve(args.size());
    for (const std::string& arg : args) {
        marked.push_back(IsValueLikeOption(arg) ? kValueMark + arg : arg);
    }
    return marked;
}

std::string Unmarked(std::string text) {
    std::erase(text, kValueMark);
    return text;
}

void Unmark(RawOptions& raw) {
    for (std::string* text : {&raw.kind, &raw.size, &raw.width, &raw.height, &raw.iterations,
                              &raw.out, &raw.threads, &raw.from, &raw.split}) {
        *text = Unmarked(*text);
    }
    for (std::vector<std::string>* list :
         {&raw.view, &raw.factors, &raw.constant, &raw.rows, &raw.join}) {
        for (std::string& text : *list) {
            text = Unmarked(text);
        }
    }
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

// The request a picture of this program records, for --from.
RecordedRequest RecordedIn(const std::string& path) {
    try {
        return RequestFromTexts(OpenPicture(path)->texts());
    } catch (const Failure& failure) {
        throw Failure(FailureKind::Conversion,
                      "--from: " + path + ": " + std::string(failure.what()));
    }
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
CommandLineResult JoinJob(const CLI::App& app, const RawOptions& raw,
                          const std::optional<PictureFormat>& format) {
    for (const char* option : {"--kind", "--view", "--size", "--width", "--height", "--iterations",
                               "--factors", "--c", "--from", "--rows", "--split"}) {
        if (app.count(option) > 0) {
            return Refuse(std::string("--join: ") + option +
                          " cannot be given: the bands carry their request");
        }
    }
    if (!raw.outGiven) {
        return Refuse("--join: give --out FILE for the joined picture");
    }
    CommandLineResult result;
    result.job = RenderJob{};
    result.job->joinPaths = raw.join;
    result.job->outPath = raw.out;
    result.job->outFormat = *format;
    return result;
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
    RawOptions raw;
    const GivenOptions given = AddOptions(app, raw);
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
    Unmark(raw);
    raw.sizeGiven = given.size->count() > 0;
    raw.outGiven = given.out->count() > 0;
    raw.threadsGiven = given.threads->count() > 0;
    const std::optional<PictureFormat> format = FormatOf(raw.out);
    if (raw.outGiven && raw.out.empty()) {
        return Refuse("--out: an empty text is not a file name");
    }
    if (raw.outGiven && !format) {
        return Refuse(CannotWrite(raw.out, "the file name must end in .ppm, .png or .jpg"));
    }
    if (!raw.join.empty()) {
        return JoinJob(app, raw, format);
    }
    try {
        std::optional<RecordedRequest> recorded;
        if (app.count("--from") > 0) {
            recorded = RecordedIn(raw.from);
        }
        result.job = Convert(raw, RequestOptionsIn(app), recorded);
    } catch (const Failure& failure) {
        return Refuse(failure.what());
    }
    result.job->outFormat = format.value_or(PictureFormat::Ppm);
    if (const std::string why = WhyFileCannotHold(*result.job); !why.empty()) {
        return Refuse(CannotWrite(raw.out, why));
    }
    if (const std::string problem = RowsProblem(*result.job); !problem.empty()) {
        return Refuse(problem);
    }
    return result;
}

}  // namespace fractal
