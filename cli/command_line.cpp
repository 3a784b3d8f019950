// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>

#include "engine/bound_text.h"
#include "engine/failure.h"
#include "engine/integer_text.h"
#include "generated/fractal_version.h"
#include "imagefile/jpeg_encoder.h"

namespace fractal {

namespace {

// Bounds and the constant are written with a full stop on the command line,
// whatever the user's locale.
constexpr std::string_view kSeparator = ".";

struct RawOptions {
    std::string kind = "mandelbrot";
    std::vector<std::string> view;
    std::string size;
    std::string width = "300";
    std::string height = "300";
    std::string iterations = "300";
    std::vector<std::string> factors{"10", "5", "1"};
    std::vector<std::string> constant{"-0.5", "0.6"};
    std::string out;
    std::string threads;
    // Whether the option was given at all: an empty text given is a text
    // like any other, and refused as one.
    bool sizeGiven = false;
    bool outGiven = false;
    bool threadsGiven = false;
};

FractalKind KindFromName(const std::string& name) {
    if (name == "julia") {
        return FractalKind::Julia;
    }
    if (name == "julia2") {
        return FractalKind::Julia2;
    }
    return FractalKind::Mandelbrot;
}

// Says what the option list cannot: the defaults of --view and --out, and
// what the exit status means.
std::string HelpFooter() {
    std::string text = "Default views (XMIN XMAX YMIN YMAX):";
    for (const char* name : {"mandelbrot", "julia", "julia2"}) {
        const ViewBounds view = DefaultView(KindFromName(name));
        text += std::string("\n  ") + name;
        for (const Extended bound : {view.Xmin, view.Xmax, view.Ymin, view.Ymax}) {
            text += " " + FormatBound(bound, kSeparator);
        }
    }
    return text +
           "\nWithout --out the picture is computed and timed but not written."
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
        ->check(CLI::IsMember({"mandelbrot", "julia", "julia2"}))
        ->capture_default_str();
    app.add_option("--view", raw.view,
                   "View bounds XMIN XMAX YMIN YMAX (default: the kind's, below)")
        ->type_name("X")
        ->expected(4)
        ->allow_extra_args(false);
    given.size =
        app.add_option("--size", raw.size, "Picture width and height N (default: 300 x 300)")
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
    given.out = app.add_option("--out", raw.out, "Write the picture to FILE (.ppm or .jpg)")
                    ->type_name("FILE");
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

// Converts the texts in a fixed order, so the first bad one is reported.
RenderJob Convert(const RawOptions& raw) {
    RenderJob job;
    RenderRequest& request = job.request;
    job.kindName = raw.kind;
    request.kind = KindFromName(raw.kind);
    request.EscapeLimit = EscapeLimitFor(request.kind);
    if (raw.sizeGiven) {
        request.width = IntegerOf("--size", raw.size);
        request.height = request.width;
    } else {
        request.width = IntegerOf("--width", raw.width);
        request.height = IntegerOf("--height", raw.height);
    }
    request.MaxIterations = IntegerOf("--iterations", raw.iterations);
    request.factors = {IntegerOf("--factors", raw.factors[0]),
                       IntegerOf("--factors", raw.factors[1]),
                       IntegerOf("--factors", raw.factors[2])};
    request.C_real = BoundOf("--c", raw.constant[0]);
    request.C_imag = BoundOf("--c", raw.constant[1]);
    ViewBounds bounds = DefaultView(request.kind);
    if (!raw.view.empty()) {
        bounds = {BoundOf("--view", raw.view[0]), BoundOf("--view", raw.view[1]),
                  BoundOf("--view", raw.view[2]), BoundOf("--view", raw.view[3])};
    }
    request.view = WithBounds(request.view, bounds);
    if (raw.outGiven) {
        job.outPath = raw.out;
    }
    job.threads = ThreadsFrom(raw);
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
    return std::nullopt;
}

// Why the file cannot hold the picture, or "" when it can. A JPEG stream
// cannot describe a picture without pixels, nor one with a side beyond the
// library's limit; such a run is refused before the render, rather than
// leaving an unreadable file or failing after all the work.
std::string WhyFileCannotHold(const RenderJob& job) {
    if (job.outFormat != PictureFormat::Jpeg) {
        return {};
    }
    const RenderRequest& request = job.request;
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
    for (std::string* text :
         {&raw.kind, &raw.size, &raw.width, &raw.height, &raw.iterations, &raw.out, &raw.threads}) {
        *text = Unmarked(*text);
    }
    for (std::vector<std::string>* list : {&raw.view, &raw.factors, &raw.constant}) {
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

CommandLineResult ReadCommandLine(const std::vector<std::string>& args) {
    CLI::App app{"Renders an escape-time fractal picture.", "fractal-render"};
    RawOptions raw;
    const GivenOptions given = AddOptions(app, raw);
    app.set_version_flag("--version", "fractal-render " + std::string(kProjectVersion));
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
        return Refuse(CannotWrite(raw.out, "the file name must end in .ppm or .jpg"));
    }
    try {
        result.job = Convert(raw);
    } catch (const Failure& failure) {
        return Refuse(failure.what());
    }
    result.job->outFormat = format.value_or(PictureFormat::Ppm);
    if (const std::string why = WhyFileCannotHold(*result.job); !why.empty()) {
        return Refuse(CannotWrite(raw.out, why));
    }
    return result;
}

}  // namespace fractal
