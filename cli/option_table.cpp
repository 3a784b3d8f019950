// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/option_table.h"

#include <array>
#include <optional>

#include "engine/bound_text.h"
#include "engine/default_request.h"
#include "engine/failure.h"
#include "engine/integer_text.h"
#include "imagefile/picture_reader.h"
#include "imagefile/request_texts.h"

namespace fractal {

namespace {

// Bounds and the constant are written with a full stop on the command line,
// whatever the user's locale.
constexpr std::string_view kSeparator = ".";

Failure Refused(const std::string& message) {
    return {FailureKind::Conversion, message};
}

int32_t Integer(const std::string& text) {
    return ParseInteger(text);
}

Extended Bound(const std::string& text) {
    return ParseBound(text, kSeparator);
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

void ConvertOut(const std::vector<std::string>& texts, JobDraft& draft) {
    const std::string& path = texts[0];
    if (path.empty()) {
        throw Refused("an empty text is not a file name");
    }
    const std::optional<PictureFormat> format = FormatOf(path);
    if (!format) {
        throw Refused("cannot write '" + path + "': the file name must end in .ppm, .png or .jpg");
    }
    draft.job.outPath = path;
    draft.job.outFormat = *format;
}

// The request a picture of this program records replaces the draft's.
void ConvertFrom(const std::vector<std::string>& texts, JobDraft& draft) {
    const std::string& path = texts[0];
    RecordedRequest recorded;
    try {
        recorded = RequestFromTexts(OpenPicture(path)->texts());
    } catch (const Failure& failure) {
        throw Refused(path + ": " + failure.what());
    }
    draft.job.request = recorded.request;
    draft.job.bounds = recorded.bounds;
    draft.job.rows = recorded.rows;
    draft.recorded = true;
}

std::string KindNamesInBraces() {
    std::string names = "{";
    for (const KindEntry& entry : kKinds) {
        if (names.size() > 1) {
            names += ',';
        }
        names += entry.name;
    }
    names += '}';
    return names;
}

// A kind given on its own takes its default view; over a recorded request
// it keeps the picture's.
void ConvertKind(const std::vector<std::string>& texts, JobDraft& draft) {
    const std::optional<FractalKind> kind = KindFromName(texts[0]);
    if (!kind) {
        throw Refused(texts[0] + " not in " + KindNamesInBraces());
    }
    draft.job.request.kind = *kind;
    if (!draft.recorded) {
        draft.job.bounds = DefaultView(*kind);
    }
}

void ConvertSize(const std::vector<std::string>& texts, JobDraft& draft) {
    draft.job.request.width = Integer(texts[0]);
    draft.job.request.height = draft.job.request.width;
}

void ConvertWidth(const std::vector<std::string>& texts, JobDraft& draft) {
    draft.job.request.width = Integer(texts[0]);
}

void ConvertHeight(const std::vector<std::string>& texts, JobDraft& draft) {
    draft.job.request.height = Integer(texts[0]);
}

void ConvertIterations(const std::vector<std::string>& texts, JobDraft& draft) {
    draft.job.request.MaxIterations = Integer(texts[0]);
}

void ConvertFactors(const std::vector<std::string>& texts, JobDraft& draft) {
    draft.job.request.factors = {Integer(texts[0]), Integer(texts[1]), Integer(texts[2])};
}

void ConvertConstant(const std::vector<std::string>& texts, JobDraft& draft) {
    draft.job.request.C_real = Bound(texts[0]);
    draft.job.request.C_imag = Bound(texts[1]);
}

void ConvertView(const std::vector<std::string>& texts, JobDraft& draft) {
    draft.job.bounds = {Bound(texts[0]), Bound(texts[1]), Bound(texts[2]), Bound(texts[3])};
}

void ConvertRows(const std::vector<std::string>& texts, JobDraft& draft) {
    draft.job.rows = RowRange{Integer(texts[0]), Integer(texts[1])};
}

void ConvertSplit(const std::vector<std::string>& texts, JobDraft& draft) {
    draft.job.split = Integer(texts[0]);
}

void ConvertJoin(const std::vector<std::string>& texts, JobDraft& draft) {
    draft.job.joinPaths = texts;
}

void ConvertQuiet(const std::vector<std::string>& /*texts*/, JobDraft& draft) {
    draft.job.quiet = true;
}

void ConvertKeep(const std::vector<std::string>& /*texts*/, JobDraft& draft) {
    draft.job.keep = true;
}

// A thread count is an integer of 1 or more.
void ConvertThreads(const std::vector<std::string>& texts, JobDraft& draft) {
    const int32_t threads = Integer(texts[0]);
    if (threads < 1) {
        throw Refused("'" + texts[0] + "' is not a valid number of threads: give 1 or more");
    }
    draft.job.threads = threads;
}

std::string StartKind() {
    return std::string(KindName(FractalKind::Mandelbrot));
}

std::string StartSize() {
    return FormatInteger(kStartSize);
}

std::string StartIterations() {
    return FormatInteger(kStartMaxIterations);
}

std::string StartFactors() {
    return FormatInteger(kStartFactors.RedFactor) + " " + FormatInteger(kStartFactors.GreenFactor) +
           " " + FormatInteger(kStartFactors.BlueFactor);
}

std::string StartConstant() {
    return FormatBound(kStartConstant.Re, kSeparator) + " " +
           FormatBound(kStartConstant.Im, kSeparator);
}

// --out comes first, so that a file that cannot be written is reported
// before any picture is read, and --from before the options that override
// what it records.
constexpr std::array kOptions{
    OptionRow{"--out", "FILE", 1, "Write the picture to FILE (.ppm, .png or .jpg)", nullptr, false,
              ConvertOut},
    OptionRow{"--from", "PICTURE.png", 1,
              "Render the request recorded in PICTURE.png; other options override it", nullptr,
              true, ConvertFrom},
    OptionRow{"--kind", "KIND", 1, "Fractal kind", StartKind, true, ConvertKind},
    OptionRow{"--size", "N", 1, "Picture width and height", StartSize, true, ConvertSize},
    OptionRow{"--width", "N", 1, "Picture width", StartSize, true, ConvertWidth},
    OptionRow{"--height", "N", 1, "Picture height", StartSize, true, ConvertHeight},
    OptionRow{"--iterations", "N", 1, "Iteration cap", StartIterations, true, ConvertIterations},
    OptionRow{"--factors", "N", 3, "Colour factors R G B", StartFactors, true, ConvertFactors},
    OptionRow{"--c", "X", 2, "Julia constant RE IM", StartConstant, true, ConvertConstant},
    OptionRow{"--view", "X", 4, "View bounds XMIN XMAX YMIN YMAX (default: the kind's, below)",
              nullptr, true, ConvertView},
    OptionRow{"--rows", "N", 2, "Render only rows FIRST to FIRST + COUNT - 1", nullptr, true,
              ConvertRows},
    OptionRow{"--split", "N", 1,
              "Print FIRST COUNT of each of N bands covering the picture, then stop", nullptr, true,
              ConvertSplit},
    OptionRow{"--join", "BAND", kOneOrMore, "Join band files (.png or .ppm) into the --out file",
              nullptr, false, ConvertJoin},
    OptionRow{"--quiet", "", 0, "Show no progress on standard error", nullptr, false, ConvertQuiet},
    OptionRow{"--keep", "", 0, "Keep the --out file when it records exactly this request and rows",
              nullptr, false, ConvertKeep},
    OptionRow{"--threads", "N", 1,
              "Threads to render on; 1 renders on this thread alone (default: all hardware "
              "threads)",
              nullptr, false, ConvertThreads},
};

}  // namespace

std::span<const OptionRow> OptionTable() {
    return kOptions;
}

JobDraft StartDraft() {
    JobDraft draft;
    RenderRequest& request = draft.job.request;
    request.kind = FractalKind::Mandelbrot;
    request.width = kStartSize;
    request.height = kStartSize;
    request.MaxIterations = kStartMaxIterations;
    request.factors = kStartFactors;
    request.C_real = kStartConstant.Re;
    request.C_imag = kStartConstant.Im;
    draft.job.bounds = DefaultView(request.kind);
    draft.job.threads = HardwareThreads();
    return draft;
}

RenderJob ConvertOptions(const GivenOptions& given) {
    JobDraft draft = StartDraft();
    for (const OptionRow& option : kOptions) {
        const auto texts = given.find(option.name);
        if (texts == given.end()) {
            continue;
        }
        try {
            option.convert(texts->second, draft);
        } catch (const Failure& failure) {
            throw Failure(failure.kind(), std::string(option.name) + ": " + failure.what());
        }
    }
    draft.job.request.EscapeLimit = EscapeLimitFor(draft.job.request.kind);
    return draft.job;
}

}  // namespace fractal
