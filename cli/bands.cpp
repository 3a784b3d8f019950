// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/bands.h"

#include <sys/resource.h>

#include <algorithm>
#include <optional>

#include "engine/failure.h"
#include "engine/sweep_watcher.h"
#include "imagefile/grid_picture.h"
#include "imagefile/picture_failures.h"
#include "imagefile/picture_reader.h"
#include "imagefile/replace_file.h"
#include "imagefile/request_texts.h"

namespace fractal {

namespace {

constexpr int32_t kBandRowsMax = 256;
constexpr int64_t kBandCellsMax = int64_t{1} << 22;

// The texts a file carries: its request, and a band's rows, in both
// lossless formats, so that --from and --join can read it back; JPEG has no
// place for them.
std::vector<PictureText> TextsFor(const RecordedRequest& recorded, PictureFormat format) {
    if (format == PictureFormat::Jpeg) {
        return {};
    }
    return RequestTexts(recorded);
}

// The request without its rows: what every band of one picture shares.
RecordedRequest Whole(RecordedRequest recorded) {
    recorded.rows.reset();
    return recorded;
}

Failure Refused(const std::string& message) {
    return {FailureKind::FileRead, "--join: " + message};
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
        throw Refused(path + ": " + failure.what());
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

// The bands, sorted from the top, must all be of the first one's request
// and cover each row of its picture exactly once.
void CheckBands(std::vector<BandFile>& bands) {
    const RecordedRequest whole = Whole(bands.front().recorded);
    const std::vector<PictureText> request = RequestTexts(whole);
    for (const BandFile& band : bands) {
        if (RequestTexts(Whole(band.recorded)) != request) {
            throw Refused(band.path + " is a band of another picture than " + bands.front().path);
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
    } catch (const Failure& failure) {
        if (failure.kind() != FailureKind::FileRead) {
            throw;
        }
        throw Refused(band.path + ": " + failure.what());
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

int32_t BandRowsFor(int32_t width) {
    const int64_t fit = kBandCellsMax / std::max<int64_t>(width, 1);
    return static_cast<int32_t>(std::clamp<int64_t>(fit, 1, kBandRowsMax));
}

std::vector<RowRange> SplitRows(RowRange rows, int32_t bands) {
    std::vector<RowRange> split;
    split.reserve(static_cast<size_t>(std::max(bands, 0)));
    int32_t first = rows.first;
    for (int32_t i = 1; i <= bands; ++i) {
        const auto end = static_cast<int32_t>(rows.first + int64_t{rows.count} * i / bands);
        split.push_back({first, end - first});
        first = end;
    }
    return split;
}

void RenderInBands(const RenderJob& job, int32_t bandRows, SweepWatcher* watcher,
                   const std::function<void()>& done) {
    RenderRequest request = job.request;
    request.view = MappingOf(job.bounds);
    const RowRange rows = job.rows.value_or(RowRange{0, std::max(request.height, 0)});
    std::optional<PictureFile> file;
    if (job.outPath) {
        const RecordedRequest recorded{job.request, job.bounds, job.rows, NameAndVersion()};
        file.emplace(*job.outPath, job.outFormat, request.width, rows.count,
                     TextsFor(recorded, job.outFormat));
    }
    for (int32_t first = rows.first; first < rows.first + rows.count; first += bandRows) {
        const RowRange band{first, std::min(bandRows, rows.first + rows.count - first)};
        const PixelGrid grid = RenderRows(request, band, job.threads, watcher);
        if (file) {
            file->WriteRows(RgbPictureFromGrid(grid));
        }
    }
    // A stop asked for while the last band was written, the file flushed or
    // the result reported still counts: until the file takes the target's
    // place, nothing is done.
    const auto lastLook = [&] {
        StopIfAsked(watcher);
        if (done) {
            done();
        }
        StopIfAsked(watcher);
    };
    if (file) {
        file->Commit(lastLook);
    } else {
        lastLook();
    }
}

bool OutRecordsTheJob(const RenderJob& job) {
    const RowRange rows = job.rows.value_or(RowRange{0, job.request.height});
    const RecordedRequest recorded{job.request, job.bounds, job.rows, NameAndVersion()};
    const std::vector<PictureText> texts = TextsFor(recorded, job.outFormat);
    if (!job.outPath || texts.empty()) {
        return false;
    }
    try {
        const std::unique_ptr<PictureReader> reader = OpenPicture(*job.outPath);
        if (reader->texts() != texts || reader->width() != job.request.width ||
            reader->height() != rows.count) {
            return false;
        }
        // Every row is read, so that a file cut short or damaged anywhere is
        // rendered again rather than kept.
        const int32_t bandRows = BandRowsFor(job.request.width);
        for (int32_t done = 0; done < rows.count; done += bandRows) {
            reader->ReadRows(bandRows);
        }
        reader->Finish();
    } catch (const Failure&) {
        return false;
    }
    return true;
}

void CheckOutCanBeCreated(const RenderJob& job) {
    if (job.outPath) {
        FileReplacement(*job.outPath).Abandon();
    }
}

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
    const RecordedRequest whole = Whole(bands.front().recorded);
    PictureFile file(out, format, whole.request.width, whole.request.height,
                     TextsFor(whole, format));
    // The bands' own width sets the rows held at once, as in their render.
    const int32_t bandRows = BandRowsFor(whole.request.width);
    for (BandFile& band : bands) {
        CopyRows(band, file, bandRows, watcher);
    }
    file.Commit([&] { StopIfAsked(watcher); });
}

}  // namespace fractal
