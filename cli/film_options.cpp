// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/film_options.h"

#include <string>

#include "engine/bound_text.h"
#include "engine/failure.h"
#include "engine/film_plan.h"
#include "engine/integer_text.h"
#include "videofile/video_file.h"

namespace fractal {

namespace {

// Turns the command line's film options into the FilmJob held by a job draft, in three stages.
// FilmOptionsProblem, or FramesFromProblem for finished frames, first judges which options were
// given together. The Convert functions then parse the texts and fill in the film, throwing a
// conversion failure on a bad value. FinishFilm comes last, because it compares the film with the
// rest of the converted job: its start view, its rows and its output path. The first and last
// stages report by a returned message, which is empty when nothing is wrong.
constexpr const char* kFilmOptions[] = {"--zoom-to", "--frames", "--print-views", "--frame",
                                        "--fps"};

Failure Refused(const std::string& message) {
    return {FailureKind::Conversion, message};
}

// Creates the film on first use and returns the same one afterwards, so the conversions can run in
// any order and none wipes out what another has stored.
FilmJob& FilmOf(JobDraft& draft) {
    if (!draft.job.film) {
        draft.job.film.emplace();
    }
    return *draft.job.film;
}

// Bounds are written with a full stop on the command line.
ViewBounds BoundsOf(const std::vector<std::string>& texts, size_t first) {
    // Reads four consecutive texts, so the caller must have at least first + 4 of them. Their
    // order is that of the ViewBounds members.
    return {ParseBound(texts[first], "."), ParseBound(texts[first + 1], "."),
            ParseBound(texts[first + 2], "."), ParseBound(texts[first + 3], ".")};
}

bool PictureNamed(const std::string& path) {
    return path.ends_with(".png") || path.ends_with(".ppm") || path.ends_with(".jpg");
}

// Settles where the frames go: a path with a video ending sets film.video, any other path must
// hold a number field and sets film.pattern. Without an output path both stay as they were and
// that is no problem. The job must already have its film, since it is dereferenced at once.
std::string OutputProblem(RenderJob& job) {
    FilmJob& film = *job.film;
    if (!job.outPath) {
        return {};
    }
    const std::string& out = *job.outPath;
    if (const std::optional<VideoFormat> video = VideoFormatOf(out)) {
        if (film.onlyFrame) {
            return "--frame: a frame is written into a numbered picture, such as zoom-%05d.png, "
                   "not into a video";
        }
        // The size comes from the request, so it must be final by now; a nonempty answer is the
        // reason this format cannot take it.
        const std::string why = WhyVideoCannotHold(*video, job.request.width, job.request.height);
        if (!why.empty()) {
            return "--out: cannot write '" + out + "': " + why;
        }
        film.video = video;
        return {};
    }
    // ReadFramePattern reports by throwing, this function by returning, so the failure is caught
    // here and its text gets the option's name in front.
    try {
        film.pattern = ReadFramePattern(out);
    } catch (const Failure& failure) {
        return "--out: " + std::string(failure.what());
    }
    return {};
}

}  // namespace

void ConvertZoomTo(const std::vector<std::string>& texts, JobDraft& draft) {
    const ViewBounds target = BoundsOf(texts, 0);
    // Both comparisons are strict, so an empty view is refused as well as a reversed one: -1 -1 0
    // 1 fails because -1 is not less than -1.
    if (!(target.Xmin < target.Xmax && target.Ymin < target.Ymax)) {
        throw Refused("XMIN must be less than XMAX, and YMIN less than YMAX");
    }
    if (!IsFilmView(target)) {
        throw Refused("the view is wider than the range of the numbers");
    }
    FilmOf(draft).target = target;
}

void ConvertFrames(const std::vector<std::string>& texts, JobDraft& draft) {
    const int32_t frames = ParseInteger(texts[0]);
    // A film runs from a first view to a last one, so it needs two frames at the least; 1, 0 and
    // negative counts are refused here.
    if (frames < 2) {
        throw Refused("'" + texts[0] + "' frames make no film: give 2 or more");
    }
    FilmOf(draft).frames = frames;
}

void ConvertPrintViews(const std::vector<std::string>& /*texts*/, JobDraft& draft) {
    FilmOf(draft).printViews = true;
}

// The frame's number is checked against the film's length once both are
// known (FinishFilm).
void ConvertFrame(const std::vector<std::string>& texts, JobDraft& draft) {
    // Takes five texts: the frame's number in texts[0], then the four bounds of its view in
    // texts[1] to texts[4].
    FilmJob& film = FilmOf(draft);
    film.onlyFrame = ParseInteger(texts[0]);
    film.onlyView = BoundsOf(texts, 1);
}

void ConvertFps(const std::vector<std::string>& texts, JobDraft& draft) {
    const int32_t fps = ParseInteger(texts[0]);
    // Both ends are allowed: 1 and kMaxFramesPerSecond pass, 0 and kMaxFramesPerSecond + 1 do not.
    if (fps < 1 || fps > kMaxFramesPerSecond) {
        throw Refused("'" + texts[0] + "' is not a frame rate: give 1 to " +
                      std::to_string(kMaxFramesPerSecond) + " frames a second");
    }
    FilmOf(draft).fps = fps;
}

// After --out, whose video it names (FramesFromProblem has seen to that).
void ConvertFramesFrom(const std::vector<std::string>& texts, JobDraft& draft) {
    FilmJob& film = FilmOf(draft);
    film.framesFrom = ReadFramePattern(texts[0]);
    if (draft.job.outPath) {
        film.video = VideoFormatOf(*draft.job.outPath);
    }
}

std::string StartFps() {
    return FormatInteger(kDefaultFramesPerSecond);
}

bool FilmAsked(const GivenOptions& given) {
    for (const char* option : kFilmOptions) {
        if (given.contains(option)) {
            return true;
        }
    }
    return false;
}

// Looks only at which options are present and at the ending of the output path, and returns the
// first problem found, so the order of the checks decides which message the user sees.
std::string FilmOptionsProblem(const GivenOptions& given) {
    const bool zoom = given.contains("--zoom-to");
    const bool frames = given.contains("--frames");
    if (zoom && !frames) {
        return "--zoom-to: give the number of frames with --frames N as well";
    }
    if (frames && !zoom) {
        return "--frames: give the film's last view with --zoom-to XMIN XMAX YMIN YMAX as well";
    }
    // Past the two checks above, --zoom-to and --frames are either both given or both absent. The
    // loop therefore finds something only when both are absent and another film option stands
    // alone, such as --fps 30 without a film.
    for (const char* option : kFilmOptions) {
        if (!zoom && given.contains(option)) {
            return std::string(option) + ": give the film with --zoom-to and --frames as well";
        }
    }
    for (const char* option : {"--rows", "--split"}) {
        if (given.contains(option)) {
            return std::string(option) + ": a film's frames are whole pictures, not bands";
        }
    }
    if (given.contains("--frame") && given.contains("--print-views")) {
        return "--frame: a film's views are printed or one of its frames rendered, not both";
    }
    if (const auto out = given.find("--out"); out != given.end()) {
        const std::string& path = out->second.front();
        // Only the ending is judged here; a name such as zoom.png passes and is refused later by
        // OutputProblem for lack of a number field. An empty path is let through at this point.
        if (!path.empty() && !PictureNamed(path) && !VideoFormatOf(path)) {
            return "--out: cannot write '" + path +
                   "': a film is written as numbered pictures (.png, .ppm or .jpg) or as a "
                   "video (.mp4, .webm or .mkv)";
        }
    }
    return {};
}

std::string FramesFromProblem(const GivenOptions& given) {
    // Walks the whole option table against a short list of allowed names, so an option added to
    // the table is refused with --frames-from until it is listed here.
    for (const OptionRow& row : OptionTable()) {
        const bool allowed = row.name == "--frames-from" || row.name == "--out" ||
                             row.name == "--fps" || row.name == "--quiet" ||
                             row.name == "--threads";
        if (!allowed && given.contains(row.name)) {
            return "--frames-from: " + std::string(row.name) +
                   " cannot be given: the frames carry their film";
        }
    }
    const auto out = given.find("--out");
    if (out == given.end() || !VideoFormatOf(out->second.front())) {
        return "--frames-from: give --out FILM.mp4, .webm or .mkv for the video";
    }
    return {};
}

// Needs a job whose film is set and whose conversions are done. The checks run before the output
// is settled, so a job refused for its rows, view or frame number leaves the film's output fields
// untouched.
std::string FinishFilm(RenderJob& job) {
    FilmJob& film = *job.film;
    if (job.rows) {
        return "--from: a film's frames are whole pictures, and this picture is a band";
    }
    if (!IsFilmView(job.bounds)) {
        return "--zoom-to: a film starts from a view whose XMIN is less than its XMAX, and its "
               "YMIN less than its YMAX, and this one is " +
               ExactViewText(job.bounds);
    }
    // Frames count from 0, so a film of 300 frames has frames 0 to 299, and --frame 300 is
    // refused. This is also where a negative number is caught.
    if (film.onlyFrame && (*film.onlyFrame < 0 || *film.onlyFrame >= film.frames)) {
        return "--frame: " + std::to_string(*film.onlyFrame) + " is not a frame of a film of " +
               std::to_string(film.frames) + " frames: give 0 to " +
               std::to_string(film.frames - 1);
    }
    job.frame.reset();  // the film's frames record their own film
    return OutputProblem(job);
}

}  // namespace fractal
