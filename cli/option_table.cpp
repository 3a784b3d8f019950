// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/option_table.h"

#include "cli/film_options.h"
#include "videofile/video_file.h"

#include <algorithm>
#include <array>
#include <optional>

#include "engine/bound_text.h"
#include "engine/default_request.h"
#include "engine/failure.h"
#include "engine/integer_text.h"
#include "imagefile/picture_failures.h"
#include "imagefile/picture_format.h"
#include "imagefile/picture_reader.h"
#include "imagefile/request_texts.h"

namespace fractal {

namespace {

// Bounds and the constant are written with a full stop on the command line,
// whatever the user's locale.
constexpr std::string_view kSeparator = ".";

// Refusals made in this table carry the conversion kind and leave out the option's name, because
// ConvertOptions puts it in front of every failure a conversion throws.
Failure Refused(const std::string& message) {
    return {FailureKind::Conversion, message};
}

int32_t Integer(const std::string& text) {
    return ParseInteger(text);
}

// A number written with a comma, as some desktops show them, gets the
// reason beside the message every bad number gets.
Extended Bound(const std::string& text) {
    try {
        return ParseBound(text, kSeparator);
    } catch (const Failure& failure) {
        // Only a text with a comma earns the hint. For any other bad number the plain throw passes
        // on the failure that was caught, unchanged.
        if (text.find(',') == std::string::npos) {
            throw;
        }
        // The hint shows the user's own text with its commas replaced: for "0,25" it ends in "full
        // stop: 0.25)". The corrected text is only shown, not parsed, so the option is still
        // refused.
        std::string stop = text;
        std::ranges::replace(stop, ',', '.');
        // This call has to leave by throwing, since the function has no number to return after it.
        ThrowReworded(failure, std::string(failure.what()) +
                                   " (numbers are written with a full stop: " + stop + ")");
    }
}

// Sets the output path and, for a picture, its format. As the first row of the table it sees only
// the start draft, so nothing here can depend on another option. texts[0] exists because
// ReadOptionWords refuses an option that got fewer texts than its count; the conversions below
// index their texts on the same ground.
void ConvertOut(const std::vector<std::string>& texts, JobDraft& draft) {
    const std::string& path = texts[0];
    // "--out=" gives one empty text, which counts as given and so gets as far as this check.
    if (path.empty()) {
        throw Refused("an empty text is not a file name");
    }
    // A picture ending is looked for first; the video test matters only for a name that has none.
    const std::optional<PictureFormat> format = FormatOfName(path);
    // A video is a film's; whether there is a film is known once every
    // option is converted.
    if (!format && VideoFormatOf(path)) {
        // Only the path is stored: outFormat describes pictures and keeps the value it had in the
        // start draft.
        draft.job.outPath = path;
        return;
    }
    if (!format) {
        throw Refused("cannot write '" + path + "': the file name must end in " +
                      FormatEndingsInWords());
    }
    draft.job.outPath = path;
    draft.job.outFormat = *format;
}

// The request a picture of this program records replaces the draft's.
void ConvertFrom(const std::vector<std::string>& texts, JobDraft& draft) {
    const std::string& path = texts[0];
    // The request is collected here and reaches the draft only after the whole file has been read,
    // so a failure halfway leaves the draft as it was.
    RecordedRequest recorded;
    try {
        // The whole file is read: one cut short or damaged is refused, not
        // taken for the request its first bytes record.
        const std::unique_ptr<PictureReader> reader = OpenPicture(path);
        recorded = RequestFromTexts(reader->texts());
        ReadThrough(*reader);
    } catch (const Failure& failure) {
        // The path goes in front of the reason and ConvertOptions then adds the option, giving
        // "--from: a.png: reason". Whatever kind of failure the reader threw, it leaves here as a
        // conversion failure.
        throw Refused(path + ": " + failure.what());
    }
    // Size, iterations, factors and constant all come in with the request, so an option that sets
    // one of them must run after this. What --out stored and the thread count are not touched.
    draft.job.request = recorded.request;
    draft.job.bounds = recorded.bounds;
    draft.job.rows = recorded.rows;
    draft.job.frame = recorded.frame;
    // ConvertKind reads this flag, which works only because --from stands before --kind in the
    // table.
    draft.recorded = true;
}

// A kind given on its own takes the view and, for julia2, the factors the
// window's kind button sets; over a recorded request it keeps the picture's.
void ConvertKind(const std::vector<std::string>& texts, JobDraft& draft) {
    const std::optional<FractalKind> kind = KindFromName(texts[0]);
    if (!kind) {
        throw Refused("'" + texts[0] + "' is not " + KindNamesInWords());
    }
    // The kind changes in both cases; only what goes with it depends on where the request came
    // from. The constant is left alone, as both Julia kinds share it.
    draft.job.request.kind = *kind;
    // --factors and --view come later in the table, so they win over these defaults wherever they
    // were typed: "--factors 1 2 3 --kind julia2" renders with 1 2 3, not with kJulia2Factors.
    if (!draft.recorded) {
        draft.job.bounds = DefaultView(*kind);
        draft.job.request.factors = *kind == FractalKind::Julia2 ? kJulia2Factors : kStartFactors;
    }
}

void ConvertSize(const std::vector<std::string>& texts, JobDraft& draft) {
    draft.job.request.width = Integer(texts[0]);
    // The text is parsed once and the height copies the result. --width and --height cannot undo
    // this, because ReadOptionWords refuses either of them beside --size.
    draft.job.request.height = draft.job.request.width;
}

void ConvertWidth(const std::vector<std::string>& texts, JobDraft& draft) {
    // The height keeps the value it had, from the start draft or from the picture --from read;
    // --height leaves the width alone in the same way.
    draft.job.request.width = Integer(texts[0]);
}

void ConvertHeight(const std::vector<std::string>& texts, JobDraft& draft) {
    draft.job.request.height = Integer(texts[0]);
}

void ConvertIterations(const std::vector<std::string>& texts, JobDraft& draft) {
    draft.job.request.MaxIterations = Integer(texts[0]);
}

void ConvertFactors(const std::vector<std::string>& texts, JobDraft& draft) {
    // Braces evaluate their items from left to right, so with several bad texts the first one is
    // reported. Nothing is assigned until all three have been parsed.
    draft.job.request.factors = {Integer(texts[0]), Integer(texts[1]), Integer(texts[2])};
}

void ConvertConstant(const std::vector<std::string>& texts, JobDraft& draft) {
    // The real part is stored before the imaginary part is parsed. A failure in the second text
    // still leaves no half-changed job, since the exception ends ConvertOptions and its draft is
    // dropped.
    draft.job.request.C_real = Bound(texts[0]);
    draft.job.request.C_imag = Bound(texts[1]);
}

// Another view than a frame's is no longer that frame of its film.
void ConvertView(const std::vector<std::string>& texts, JobDraft& draft) {
    // The order is that of the placeholder, XMIN XMAX YMIN YMAX, and DefaultView fills the same
    // bounds when no view is given.
    draft.job.bounds = {Bound(texts[0]), Bound(texts[1]), Bound(texts[2]), Bound(texts[3])};
    // At this point only --from can have set a frame: --frame stands later in the table, so its
    // conversion runs after this reset.
    draft.job.frame.reset();
}

void ConvertRows(const std::vector<std::string>& texts, JobDraft& draft) {
    // The range replaces one that --from may have brought in. The second number is a count, not a
    // last row: "--rows 100 50" stands for rows 100 to 149.
    draft.job.rows = RowRange{Integer(texts[0]), Integer(texts[1])};
}

void ConvertSplit(const std::vector<std::string>& texts, JobDraft& draft) {
    draft.job.split = Integer(texts[0]);
}

void ConvertJoin(const std::vector<std::string>& texts, JobDraft& draft) {
    // The whole list is taken, in the order typed. It holds at least one path, as the reader
    // refuses --join without any.
    draft.job.joinPaths = texts;
}

void ConvertQuiet(const std::vector<std::string>& /*texts*/, JobDraft& draft) {
    // A flag arrives with an empty list of texts; that it has an entry among the given options is
    // the whole message.
    draft.job.quiet = true;
}

void ConvertKeep(const std::vector<std::string>& /*texts*/, JobDraft& draft) {
    draft.job.keep = true;
}

// A thread count is an integer of 1 or more.
void ConvertThreads(const std::vector<std::string>& texts, JobDraft& draft) {
    const int32_t threads = Integer(texts[0]);
    // Zero or less is refused here instead of standing for "all threads"; to get all hardware
    // threads the option is left out, and StartDraft's value remains.
    if (threads < 1) {
        throw Refused("'" + texts[0] + "' is not a valid number of threads: give 1 or more");
    }
    draft.job.threads = threads;
}

// The option table is constexpr, so it holds functions for the defaults and the help builds each
// text when it calls them. They read the same constants as StartDraft, which keeps the help in
// step with what a job really starts from.
std::string StartKind() {
    return std::string(KindName(FractalKind::Mandelbrot));
}

std::string StartSize() {
    return FormatInteger(kStartSize);
}

std::string StartIterations() {
    return FormatInteger(kStartMaxIterations);
}

std::string FactorsText(ColorFactors factors) {
    return FormatInteger(factors.RedFactor) + " " + FormatInteger(factors.GreenFactor) + " " +
           FormatInteger(factors.BlueFactor);
}

// Two sets are shown because ConvertKind picks kJulia2Factors for julia2 and kStartFactors for the
// other kinds.
std::string StartFactors() {
    return FactorsText(kStartFactors) + ", julia2 " + FactorsText(kJulia2Factors);
}

std::string StartConstant() {
    // Written with the separator that Bound reads, so the text shown can be typed back after --c.
    return FormatBound(kStartConstant.Re, kSeparator) + " " +
           FormatBound(kStartConstant.Im, kSeparator);
}

std::string StartThreads() {
    return "all hardware threads";
}

// No numbers can be shown, since the view comes from DefaultView of whichever kind is chosen.
std::string KindsView() {
    return "the kind's";
}

// --out comes first, so that a file that cannot be written is reported
// before any picture is read, and --from before the options that override
// what it records; --kind before the view and factors it chooses.
constexpr std::array kOptions{
    OptionRow{.name = "--out",
              .shortName = 'o',
              .placeholder = "FILE",
              .noun = "file name",
              .group = OptionGroup::Output,
              .help = "write the picture to FILE: .ppm, .png or .jpg",
              .convert = ConvertOut},
    OptionRow{.name = "--from",
              .placeholder = "PICTURE",
              .noun = "file name",
              .group = OptionGroup::Request,
              .help = "the request PICTURE records; options override it",
              .request = true,
              .convert = ConvertFrom},
    OptionRow{.name = "--kind",
              .shortName = 'k',
              .placeholder = "KIND",
              .noun = "name",
              .help = "mandelbrot, julia or julia2",
              .shownDefault = StartKind,
              .request = true,
              .convert = ConvertKind},
    OptionRow{.name = "--size",
              .shortName = 's',
              .placeholder = "N",
              .help = "width and height in pixels",
              .shownDefault = StartSize,
              .request = true,
              .convert = ConvertSize},
    OptionRow{.name = "--width",
              .placeholder = "N",
              .help = "width in pixels",
              .shownDefault = StartSize,
              .request = true,
              .convert = ConvertWidth},
    OptionRow{.name = "--height",
              .placeholder = "N",
              .help = "height in pixels",
              .shownDefault = StartSize,
              .request = true,
              .convert = ConvertHeight},
    OptionRow{.name = "--iterations",
              .shortName = 'i',
              .placeholder = "N",
              .help = "the iteration cap",
              .shownDefault = StartIterations,
              .request = true,
              .convert = ConvertIterations},
    OptionRow{.name = "--factors",
              .placeholder = "R G B",
              .values = 3,
              .help = "colour factors",
              .shownDefault = StartFactors,
              .request = true,
              .convert = ConvertFactors},
    OptionRow{.name = "--c",
              .placeholder = "RE IM",
              .values = 2,
              .help = "the constant of both Julia kinds",
              .shownDefault = StartConstant,
              .request = true,
              .convert = ConvertConstant},
    OptionRow{.name = "--view",
              .placeholder = "XMIN XMAX YMIN YMAX",
              .values = 4,
              .help = "the rectangle of the plane in the picture",
              .shownDefault = KindsView,
              .request = true,
              .convert = ConvertView},
    OptionRow{.name = "--rows",
              .placeholder = "FIRST COUNT",
              .values = 2,
              .group = OptionGroup::BandsAndFilms,
              .help = "render only COUNT rows from row FIRST",
              .request = true,
              .convert = ConvertRows},
    OptionRow{.name = "--split",
              .placeholder = "N",
              .group = OptionGroup::BandsAndFilms,
              .help = "print FIRST COUNT of N bands, then stop",
              .request = true,
              .convert = ConvertSplit},
    OptionRow{.name = "--zoom-to",
              .placeholder = "XMIN XMAX YMIN YMAX",
              .values = 4,
              .group = OptionGroup::BandsAndFilms,
              .help = "make a zoom film from the view to this one",
              .request = true,
              .convert = ConvertZoomTo},
    OptionRow{.name = "--frames",
              .placeholder = "N",
              .group = OptionGroup::BandsAndFilms,
              .help = "the film's frames, 2 or more",
              .request = true,
              .convert = ConvertFrames},
    OptionRow{.name = "--print-views",
              .values = 0,
              .group = OptionGroup::BandsAndFilms,
              .help = "print K and the view of each frame, then stop",
              .request = true,
              .convert = ConvertPrintViews},
    OptionRow{.name = "--frame",
              .placeholder = "K XMIN XMAX YMIN YMAX",
              .values = 5,
              .group = OptionGroup::BandsAndFilms,
              .help = "only frame K, at its line of --print-views",
              .request = true,
              .convert = ConvertFrame},
    OptionRow{.name = "--fps",
              .placeholder = "N",
              .group = OptionGroup::BandsAndFilms,
              .help = "frames a second of a film's video",
              .shownDefault = StartFps,
              .convert = ConvertFps},
    OptionRow{.name = "--frames-from",
              .placeholder = "PATTERN",
              .noun = "file name",
              .group = OptionGroup::BandsAndFilms,
              .help = "encode a film's pictures into the --out video",
              .convert = ConvertFramesFrom},
    OptionRow{.name = "--join",
              .placeholder = "BAND...",
              .values = kOneOrMore,
              .noun = "file name",
              .group = OptionGroup::BandsAndFilms,
              .help = "join band files (.png, .ppm) into the --out file",
              .convert = ConvertJoin},
    OptionRow{.name = "--quiet",
              .shortName = 'q',
              .values = 0,
              .group = OptionGroup::Output,
              .help = "show no progress line on standard error",
              .convert = ConvertQuiet},
    OptionRow{.name = "--keep",
              .values = 0,
              .group = OptionGroup::BandsAndFilms,
              .help = "keep an --out file that records this request",
              .convert = ConvertKeep},
    OptionRow{.name = "--threads",
              .shortName = 'T',
              .placeholder = "N",
              .group = OptionGroup::Other,
              .help = "threads to render on; 1 is this thread alone",
              .shownDefault = StartThreads,
              .convert = ConvertThreads},
    OptionRow{.name = "--help",
              .shortName = 'h',
              .values = 0,
              .group = OptionGroup::Other,
              .help = "show this help and stop"},
    OptionRow{.name = "--version",
              .values = 0,
              .group = OptionGroup::Other,
              .help = "show the name and version and stop"},
};

// --size is both sides at once.
constexpr std::array kConflicts{
    OptionConflict{"--size", "--width", "--size gives the width and the height"},
    OptionConflict{"--size", "--height", "--size gives the width and the height"},
};

}  // namespace

// The rows have static storage, so the row pointers that the command line reader keeps stay valid
// for the whole run.
std::span<const OptionRow> OptionTable() {
    return kOptions;
}

// A pair matches when both its options are given, in whatever order they were typed, so each pair
// is listed once.
std::span<const OptionConflict> OptionConflicts() {
    return kConflicts;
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
    // This must follow the kind, from which the view is taken. EscapeLimit is not set here;
    // ConvertOptions works it out once the kind is final.
    draft.job.bounds = DefaultView(request.kind);
    draft.job.threads = HardwareThreads();
    return draft;
}

RenderJob ConvertOptions(const GivenOptions& given) {
    JobDraft draft = StartDraft();
    // The loop follows the table and not the map. The map is sorted by name and would run --c and
    // --factors before --from, which would then overwrite them.
    for (const OptionRow& option : kOptions) {
        const auto texts = given.find(option.name);
        // A row without a conversion is skipped, because calling its null pointer would crash.
        // ReadOptionWords returns at such an option without recording it, so the test matters for
        // options gathered in another way.
        if (texts == given.end() || option.convert == nullptr) {
            continue;
        }
        try {
            option.convert(texts->second, draft);
        } catch (const Failure& failure) {
            ThrowReworded(failure, std::string(option.name) + ": " + failure.what());
        }
    }
    // Both --from and --kind can change the kind, so the limit waits for the end of the loop. It
    // also replaces any limit that came with a recorded request.
    draft.job.request.EscapeLimit = EscapeLimitFor(draft.job.request.kind);
    return draft.job;
}

}  // namespace fractal
