// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/bands.h"

#include <algorithm>

namespace fractal {

namespace {

// Decides how a picture is cut into bands of rows and which request data goes with them. The two
// limits here cap a band's rows and its cells.
constexpr int32_t kBandRowsMax = 256;
constexpr int64_t kBandCellsMax = int64_t{1} << 22;

}  // namespace

int32_t BandRowsFor(int32_t width) {
    // Up to 16384 columns all 256 rows fit; at 20000 the result is 209. A width below 1 counts as
    // 1.
    const int64_t fit = kBandCellsMax / std::max<int64_t>(width, 1);
    return static_cast<int32_t>(std::clamp<int64_t>(fit, 1, kBandRowsMax));
}

std::vector<RowRange> SplitRows(RowRange rows, int32_t bands) {
    std::vector<RowRange> split;
    split.reserve(static_cast<size_t>(std::max(bands, 0)));
    int32_t first = rows.first;
    for (int32_t i = 1; i <= bands; ++i) {
        // Ten rows in three bands end at 3, 6 and 10. The product needs 64 bits.
        const auto end = static_cast<int32_t>(rows.first + int64_t{rows.count} * i / bands);
        split.push_back({first, end - first});
        first = end;
    }
    return split;
}

std::vector<PictureText> TextsToRecord(const RecordedRequest& recorded, PictureFormat format) {
    if (format == PictureFormat::Jpeg) {
        return {};
    }
    return RequestTexts(recorded);
}

RecordedRequest WithoutRows(RecordedRequest recorded) {
    recorded.rows.reset();
    return recorded;
}

}  // namespace fractal
