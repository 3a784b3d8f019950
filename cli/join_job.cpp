// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/join_job.h"

#include <sys/resource.h>

#include <algorithm>

#include "cli/bands.h"
#include "cli/interrupt.h"
#include "engine/failure.h"
#include "imagefile/picture_failures.h"
#include "imagefile/picture_reader.h"
#include "imagefile/request_texts.h"

namespace fractal {

namespace {

PictureFailure Refused(const std::string& message) {
    return {PictureFailureKind::FileRead, "--join: " + message};
}

// One band file, as its texts describe it, open from its check to its copy.
struct BandFile {
    std::string path;
    RecordedRequest recorded;
    RowRange rows;
    std::unique_ptr<PictureReader> reader;
};

BandFile BandIn(const std::string& path) {
    BandFile band;
    band.path = path;
    try {
        band.reader = OpenPicture(path);
        band.recorded = RequestFromTexts(band.reader->texts());
    } catch (const Failure& failure) {
        // Only the file's own faults make it unfit (FileRead); the system's
        // (no file handle, no memory) fail the join as they would a render.
        ThrowReworded(failure, "--join: " + path + ": " + failure.what());
    }
    const PictureReader& reader = *band.reader;
    const RenderRequest& r = band.recorded.request;
    band.rows = band.recorded.rows.value_or(RowRange{0, r.height});
    // In 64 bits: a hostile band may record any 32-bit height and count.
    if (band.rows.count < 1 || band.rows.first < 0 ||
        band.rows.first > int64_t{r.height} - band.rows.count) {
        throw Refused(path + ": its rows are not within its picture");
    }
    // No render of this program makes a row it cannot hold; refusing such a
    // width here keeps a hostile band from costing a row of gigabytes.
    if (!PictureFits(r.width, 1)) {
        throw Refused(path + ": its width is more than this program renders");
    }
    if (reader.width() != r.width || reader.height() != band.rows.count) {
        throw Refused(path + ": its pixels are not the size its texts give");
    }
    return band;
}

std::string RowsText(int32_t first, int32_t last) {
    return first == last ? "row " + std::to_string(first)
                         : "rows " + std::to_string(first) + " to " + std::to_string(last);
}

// The first text that differs between two requests' texts, in words: "its
// fractal-iterations is '21', not '20'"; "" when they are the same.
std::string Difference(const std::vector<PictureText>& texts,
                       const std::vector<PictureText>& others) {
    for (size_t i = 0; i < std::min(texts.size(), others.size()); ++i) {
        if (texts[i] != others[i]) {
            return "its " + texts[i].key + " is '" + Printable(texts[i].value) + "', not '" +
                   Printable(others[i].value) + "'";
        }
    }
    return texts.size() == others.size() ? std::string() : "its texts are other ones";
}

// The bands, sorted from the top, must all be of the first one's request
// and cover each row of its picture exactly once.
void CheckBands(std::vector<BandFile>& bands) {
    const RecordedRequest whole = WithoutRows(bands.front().recorded);
    const std::vector<PictureText> request = RequestTexts(whole);
    for (const BandFile& band : bands) {
        if (const std::string differs =
                Difference(RequestTexts(WithoutRows(band.recorded)), request);
            !differs.empty()) {
            throw Refused(band.path + " is a band of another picture than " + bands.front().path +
                          ": " + differs);
        }
    }
    std::stable_sort(bands.begin(), bands.end(), [](const BandFile& a, const BandFile& b) {
        return a.rows.first < b.rows.first;
    });
    int32_t next = 0;
    const BandFile* previous = nullptr;
    for (const BandFile& band : bands) {
        if (band.rows.first < next) {
            throw Refused(
                RowsText(band.rows.first, std::min(next, band.rows.first + band.rows.count) - 1) +
                " are in both " + previous->path + " and " + band.path);
        }
        if (band.rows.first > next) {
            throw Refused(RowsText(next, band.rows.first - 1) + " are in no band");
        }
        next = band.rows.first + band.rows.count;
        previous = &band;
    }
    if (next < whole.request.height) {
        throw Refused(RowsText(next, whole.request.height - 1) + " are in no band");
    }
}

// Copies the rows of the band's open file and closes it. The file that was
// checked is the one read, even when another took its name since; one
// written over meanwhile is refused.
void CopyRows(BandFile& band, PictureFile& file, int32_t bandRows, SweepWatcher* watcher) {
    try {
        for (int32_t done = 0; done < band.rows.count; done += bandRows) {
            StopIfAsked(watcher);
            file.WriteRows(band.reader->ReadRows(bandRows));
        }
        band.reader->Finish();
        if (band.reader->ChangedSinceOpened()) {
            throw UnreadablePicture("changed while the bands were joined");
        }
        band.reader.reset();
    } catch (const PictureFailure& failure) {
        if (failure.pictureKind() != PictureFailureKind::FileRead) {
            throw;
        }
        // Bytes written over the file while it was read damage it too.
        const bool changed = band.reader && band.reader->ChangedSinceOpened();
        throw Refused(band.path + ": " +
                      (changed ? std::string("changed while the bands were joined")
                               : std::string(failure.what())));
    }
}

// Every band stays open from its check to its copy, so a join may hold as
// many files open as it has bands: the soft limit on open files, often far
// below the hard one, is raised to it.
void AllowOpenFilesUpToTheHardLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        (void)setrlimit(RLIMIT_NOFILE, &limit);
    }
}

}  // namespace

void JoinBands(const std::vector<std::string>& paths, const std::string& out, PictureFormat format,
               SweepWatcher* watcher, const std::function<void()>& afterChecks) {
    AllowOpenFilesUpToTheHardLimit();
    std::vector<BandFile> bands;
    bands.reserve(paths.size());
    for (const std::string& path : paths) {
        bands.push_back(BandIn(path));
    }
    CheckBands(bands);
    if (afterChecks) {
        afterChecks();
    }
    const RecordedRequest whole = WithoutRows(bands.front().recorded);
    if (const std::string why =
            WhyFormatCannotHold(format, whole.request.width, whole.request.height);
        !why.empty()) {
        throw PictureFailure(PictureFailureKind::FileRead,
                             "--out: cannot write '" + out + "': " + why);
    }
    PictureFile file(out, format, whole.request.width, whole.request.height,
                     TextsToRecord(whole, format));
    // The bands' own width sets the rows held at once, as in their render.
    const int32_t bandRows = BandRowsFor(whole.request.width);
    for (BandFile& band : bands) {
        CopyRows(band, file, bandRows, watcher);
    }
    file.Commit([&] { StopIfAsked(watcher); });
}

int RunJoin(const RenderJob& job) {
    SweepWatcher watcher;
    const InterruptStopsSweep interrupt(watcher);
    JoinBands(job.joinPaths, *job.outPath, job.outFormat, &watcher);
    return 0;
}

}  // namespace fractal
