// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefile/request_texts.h"

#include <array>

#include "engine/bound_text.h"
#include "engine/integer_text.h"
#include "imagefile/picture_failures.h"

namespace fractal {

namespace {

// Turns a recorded request into the keyed texts a picture file carries, and such texts back into a
// request. RequestTexts formats the fields; RequestFromTexts looks up each key through Find or
// Require and converts the text inside Converted, so that a conversion's failure comes out with
// the key that caused it. Both directions use the key names below, so a spelling changed here
// changes for writer and reader together, and files written under the old spelling no longer read.
// The order of the texts in the list does not matter, but a key that is looked up may occur only
// once.
constexpr std::string_view kKind = "fractal-kind";
constexpr std::string_view kXmin = "fractal-xmin";
constexpr std::string_view kXmax = "fractal-xmax";
constexpr std::string_view kYmin = "fractal-ymin";
constexpr std::string_view kYmax = "fractal-ymax";
constexpr std::string_view kCReal = "fractal-c-real";
constexpr std::string_view kCImag = "fractal-c-imag";
constexpr std::string_view kIterations = "fractal-iterations";
constexpr std::string_view kFactors = "fractal-factors";
constexpr std::string_view kWidth = "fractal-width";
constexpr std::string_view kHeight = "fractal-height";
constexpr std::string_view kRows = "fractal-rows";
constexpr std::string_view kFrame = "fractal-frame";
constexpr std::string_view kFrames = "fractal-frames";
constexpr std::string_view kFilmStart = "fractal-film-start";
constexpr std::string_view kFilmTarget = "fractal-film-target";
// The PNG's registered keyword for the program that made the picture.
constexpr std::string_view kSoftware = "Software";

// The one text with `key`, or nullopt.
std::optional<std::string> Find(const std::vector<PictureText>& texts, std::string_view key) {
    std::optional<std::string> found;
    for (const PictureText& text : texts) {
        if (text.key != key) {
            continue;
        }
        // The search runs on past the first match so that a second one is noticed. Two texts with
        // the same key are refused even when their values are equal.
        if (found) {
            throw WrongRecordedText(key, "the text appears more than once");
        }
        found = text.value;
    }
    return found;
}

// Find for a text that has to be there. A text that is present but empty is not missing: it is
// returned as it is, and the conversion decides about it.
std::string Require(const std::vector<PictureText>& texts, std::string_view key) {
    std::optional<std::string> found = Find(texts, key);
    if (!found) {
        throw WrongRecordedText(key, "the text is missing");
    }
    return *found;
}

// Runs a conversion, naming the key in its failure.
template <typename Convert>
auto Converted(std::string_view key, const Convert& convert) {
    // Only a Failure is renamed; any other exception, such as std::bad_alloc, passes through
    // unchanged.
    try {
        return convert();
    } catch (const Failure& failure) {
        throw WrongRecordedText(key, failure.what());
    }
}

Extended BoundOf(const std::vector<PictureText>& texts, std::string_view key) {
    // Fetched outside Converted, because Require's own failure already names the key.
    const std::string text = Require(texts, key);
    return Converted(key, [&] { return ParseBound(text, "."); });
}

// Takes the text itself, not the list, because IntegersOf converts one piece of a longer text at a
// time; the key serves only the failure.
int32_t IntegerOf(std::string_view key, std::string_view text) {
    return Converted(key, [&] { return ParseInteger(text); });
}

// `count` integers separated by single spaces.
template <size_t count>
std::array<int32_t, count> IntegersOf(const std::vector<PictureText>& texts, std::string_view key) {
    const std::string text = Require(texts, key);
    std::array<int32_t, count> values{};
    size_t start = 0;
    for (size_t i = 0; i < count; ++i) {
        // Every piece but the last ends at the next space; the last takes all that remains. "10 5
        // 1" read as three integers is cut at 0-2, 3-4 and 5-6. A number too many stays in the
        // last piece, so "10 5 1 7" hands "1 7" to ParseInteger.
        const size_t end = i + 1 < count ? text.find(' ', start) : text.size();
        // Only a missing separator gives npos, since the last piece ends at the text's size: "10
        // 5" read as three integers stops here at its second piece.
        if (end == std::string::npos) {
            throw WrongRecordedText(key,
                                    "'" + text + "' is not " + std::to_string(count) + " integers");
        }
        values[i] = IntegerOf(key, std::string_view(text).substr(start, end - start));
        // Skips the one space. A space that was found lies before the end of the text, so start is
        // at most text.size() when substr uses it next; after the last piece it is no longer read.
        start = end + 1;
    }
    return values;
}

// Writes the form IntegersOf reads: 10, 5, 1 becomes "10 5 1", with no space at either end.
std::string SpaceSeparated(std::initializer_list<int32_t> values) {
    std::string text;
    for (const int32_t value : values) {
        if (!text.empty()) {
            text += ' ';
        }
        text += FormatInteger(value);
    }
    return text;
}

// Four bounds separated by single spaces.
ViewBounds ViewOf(const std::vector<PictureText>& texts, std::string_view key) {
    const std::string text = Require(texts, key);
    Extended bounds[4] = {};
    size_t start = 0;
    for (size_t i = 0; i < 4; ++i) {
        // Cut in the same way as in IntegersOf: "-2 2 -2 2" has its pieces end at 2, 4, 7 and 9.
        const size_t end = i + 1 < 4 ? text.find(' ', start) : text.size();
        if (end == std::string::npos) {
            throw WrongRecordedText(key, "'" + text + "' is not four bounds");
        }
        const std::string bound = text.substr(start, end - start);
        bounds[i] = Converted(key, [&] { return ParseBound(bound, "."); });
        start = end + 1;
    }
    // The order is Xmin, Xmax, Ymin, Ymax, as RequestFromTexts fills a ViewBounds.
    return {bounds[0], bounds[1], bounds[2], bounds[3]};
}

// The frame texts, when the picture is a frame of a film.
std::optional<FilmFrame> FrameOf(const std::vector<PictureText>& texts) {
    // The frame text alone decides. Without it the other three film texts are not looked at; with
    // it all three are required.
    if (!Find(texts, kFrame)) {
        return std::nullopt;
    }
    FilmFrame frame;
    frame.frame = IntegersOf<1>(texts, kFrame)[0];
    frame.film.frames = IntegersOf<1>(texts, kFrames)[0];
    frame.film.start = ViewOf(texts, kFilmStart);
    frame.film.target = ViewOf(texts, kFilmTarget);
    // Comes before the frame's own check, which uses this count as the end of its range.
    if (frame.film.frames < 2) {
        throw WrongRecordedText(kFrames, "a film has 2 frames or more");
    }
    // Frames count from 0: a film of 2 frames has frames 0 and 1, and 2 is refused.
    if (frame.frame < 0 || frame.frame >= frame.film.frames) {
        throw WrongRecordedText(
            kFrame, "not a frame of a film of " + std::to_string(frame.film.frames) + " frames");
    }
    return frame;
}

}  // namespace

// Tests the prefix, not a list of keys, so a new "fractal-" key needs no change here. Letter case
// counts.
bool IsRecordedKey(std::string_view key) {
    return key.starts_with("fractal-") || key == kSoftware;
}

// The escape limit is not written: the reader derives it from the kind. The view comes from
// recorded.bounds, not from the request.
std::vector<PictureText> RequestTexts(const RecordedRequest& recorded) {
    const RenderRequest& r = recorded.request;
    std::vector<PictureText> texts = {
        {std::string(kKind), std::string(KindName(r.kind))},
        {std::string(kXmin), ExactBoundText(recorded.bounds.Xmin)},
        {std::string(kXmax), ExactBoundText(recorded.bounds.Xmax)},
        {std::string(kYmin), ExactBoundText(recorded.bounds.Ymin)},
        {std::string(kYmax), ExactBoundText(recorded.bounds.Ymax)},
        {std::string(kCReal), ExactBoundText(r.C_real)},
        {std::string(kCImag), ExactBoundText(r.C_imag)},
        {std::string(kIterations), FormatInteger(r.MaxIterations)},
        {std::string(kFactors),
         SpaceSeparated({r.factors.RedFactor, r.factors.GreenFactor, r.factors.BlueFactor})},
        {std::string(kWidth), FormatInteger(r.width)},
        {std::string(kHeight), FormatInteger(r.height)},
    };
    // First row, then count, as the reader takes them: rows 5 to 7 are "5 3".
    if (recorded.rows) {
        texts.push_back(
            {std::string(kRows), SpaceSeparated({recorded.rows->first, recorded.rows->count})});
    }
    // All four film texts are written together, because FrameOf requires the other three once it
    // finds the first.
    if (recorded.frame) {
        texts.push_back({std::string(kFrame), FormatInteger(recorded.frame->frame)});
        texts.push_back({std::string(kFrames), FormatInteger(recorded.frame->film.frames)});
        texts.push_back({std::string(kFilmStart), ExactViewText(recorded.frame->film.start)});
        texts.push_back({std::string(kFilmTarget), ExactViewText(recorded.frame->film.target)});
    }
    texts.push_back({std::string(kSoftware), recorded.software});
    return texts;
}

// Stops at the first text that is wrong, in the order of the reads below, and then returns
// nothing. Sizes and rows are converted but not checked against a range here.
RecordedRequest RequestFromTexts(const std::vector<PictureText>& texts) {
    RecordedRequest recorded;
    RenderRequest& r = recorded.request;
    const std::string kind = Require(texts, kKind);
    const std::optional<FractalKind> known = KindFromName(kind);
    if (!known) {
        throw WrongRecordedText(kKind, "'" + kind + "' is not " + KindNamesInWords());
    }
    r.kind = *known;
    // Needs the kind set just above, since no text records the limit.
    r.EscapeLimit = EscapeLimitFor(r.kind);
    recorded.bounds = {BoundOf(texts, kXmin), BoundOf(texts, kXmax), BoundOf(texts, kYmin),
                       BoundOf(texts, kYmax)};
    r.C_real = BoundOf(texts, kCReal);
    r.C_imag = BoundOf(texts, kCImag);
    r.MaxIterations = IntegersOf<1>(texts, kIterations)[0];
    const std::array<int32_t, 3> factors = IntegersOf<3>(texts, kFactors);
    r.factors = {factors[0], factors[1], factors[2]};
    r.width = IntegersOf<1>(texts, kWidth)[0];
    r.height = IntegersOf<1>(texts, kHeight)[0];
    // A missing text is normal here and means the whole picture, so it is looked for first;
    // IntegersOf would throw.
    if (Find(texts, kRows)) {
        const std::array<int32_t, 2> rows = IntegersOf<2>(texts, kRows);
        recorded.rows = RowRange{rows[0], rows[1]};
    }
    recorded.frame = FrameOf(texts);
    recorded.software = Require(texts, kSoftware);
    return recorded;
}

}  // namespace fractal
