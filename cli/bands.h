// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render_sweep.h"
#include "imagefile/picture_stream.h"
#include "imagefile/request_texts.h"

namespace fractal {

// What the render, the split and the join of bands share.

// Rows rendered and written at a time: at most 256, fewer for pictures so
// wide that 256 rows would hold more than 2^22 cells, at least 1. The
// memory of a render is bounded by this band, whatever the picture's height.
int32_t BandRowsFor(int32_t width);

// `rows` cut into `bands` consecutive bands whose counts differ by at most
// one, in order from the top; bands must be 1 to rows.count.
std::vector<RowRange> SplitRows(RowRange rows, int32_t bands);

// The texts a file of `format` records: the request, and a band's rows, in
// both lossless formats, so that --from, --keep and --join can read them
// back; JPEG has no place for them.
std::vector<PictureText> TextsToRecord(const RecordedRequest& recorded, PictureFormat format);

// The request without its rows: what every band of one picture shares.
RecordedRequest WithoutRows(RecordedRequest recorded);

}  // namespace fractal
