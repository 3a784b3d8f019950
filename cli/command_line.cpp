// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <cctype>

#include "engine/bound_text.h"
#include "engine/failure.h"
#include "engine/integer_text.h"
#include "generated/fractal_version.h"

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
    std::string threads;  // empty: every hardware thread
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

void AddOptions(CLI::App& app, RawOptions& raw) {
    app.add_option("--kind", raw.kind, "Fractal kind")
        ->check(CLI::IsMember({"mandelbrot", "julia", "julia2"}))
        ->capture_default_str();
    app.add_option("--view", raw.view,
                   "View bounds XMIN XMAX YMIN YMAX (default: the kind's, below)")
        ->expected(4)
        ->allow_extra_args(false);
    auto* size =
        app.add_option("--size", raw.size, "Picture width and height N (default: 300 x 300)");
    auto* width = app.add_option("--width", raw.width, "Picture width")->capture_default_str();
    auto* height = app.add_option("--height", raw.height, "Picture height")->capture_default_str();
    size->excludes(width)->excludes(height);
    app.add_option("--iterations", raw.iterations, "Iteration cap")->capture_default_str();
    app.add_option("--factors", raw.factors, "Colour factors R G B")
        ->expected(3)
        ->capture_default_str();
    app.add_option("--c", raw.constant, "Julia constant RE IM")->expected(2)->capture_default_str();
    app.add_option("--out", raw.out, "Write the picture to FILE (.ppm or .jpg)");
    app.add_option("--threads", raw.threads,
                   "Threads to render on; 1 renders on this thread alone (default: all " +
                       std::to_string(HardwareThreads()) + ")");
}

// A thread count is an integer of 1 or more; the default is every hardware
// thread.
int32_t ThreadsFrom(const std::string& text) {
    if (text.empty()) {
        return HardwareThreads();
    }
    const int32_t threads = ParseInteger(text);
    if (threads < 1) {
        throw Failure(FailureKind::Conversion,
                      "'" + text + "' is not a valid number of threads: give 1 or more");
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
    const std::string& w = raw.size.empty() ? raw.width : raw.size;
    const std::string& h = raw.size.empty() ? raw.height : raw.size;
    request.width = ParseInteger(w);
    request.height = ParseInteger(h);
    request.MaxIterations = ParseInteger(raw.iterations);
    request.factors = {ParseInteger(raw.factors[0]), ParseInteger(raw.factors[1]),
                       ParseInteger(raw.factors[2])};
    request.C_real = ParseBound(raw.constant[0], kSeparator);
    request.C_imag = ParseBound(raw.constant[1], kSeparator);
    ViewBounds bounds = DefaultView(request.kind);
    if (!raw.view.empty()) {
        bounds = {ParseBound(raw.view[0], kSeparator), ParseBound(raw.view[1], kSeparator),
                  ParseBound(raw.view[2], kSeparator), ParseBound(raw.view[3], kSeparator)};
    }
    request.view = WithBounds(request.view, bounds);
    if (!raw.out.empty()) {
        job.outPath = raw.out;
    }
    job.threads = ThreadsFrom(raw.threads);
    return job;
}

// The format a file name asks for; a bare ending is not a name.
std::optional<PictureFormat> FormatOf(const std::string& path) {
    if (path.size() > 4 && path.ends_with(".ppm")) {
        return PictureFormat::Ppm;
    }
    if (path.size() > 4 && path.ends_with(".jpg")) {
        return PictureFormat::Jpeg;
    }
    return std::nullopt;
}

// A JPEG stream cannot describe a picture without pixels, so such a run is
// refused rather than leaving an unreadable file.
bool CanHold(const RenderJob& job) {
    return job.outFormat != PictureFormat::Jpeg ||
           (job.request.width > 0 && job.request.height > 0);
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
    result.err = message + "\n";
    return result;
}

}  // namespace

CommandLineResult ReadCommandLine(const std::vector<std::string>& args) {
    CLI::App app{"Renders an escape-time fractal picture.", "fractal-render"};
    RawOptions raw;
    AddOptions(app, raw);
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
        result.exitCode = kExitUsage;
        result.err = Unmarked(e.what()) + "\nRun with --help for more information.\n";
        return result;
    }
    Unmark(raw);
    const std::optional<PictureFormat> format = FormatOf(raw.out);
    if (!raw.out.empty() && !format) {
        return Refuse("Cannot write '" + raw.out + "': the file name must end in .ppm or .jpg");
    }
    try {
        result.job = Convert(raw);
    } catch (const Failure& failure) {
        return Refuse(failure.what());
    }
    result.job->outFormat = format.value_or(PictureFormat::Ppm);
    if (!CanHold(*result.job)) {
        return Refuse("Cannot write '" + raw.out + "': a JPEG picture needs at least one pixel");
    }
    return result;
}

}  // namespace fractal
