// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/split_job.h"

#include <string>

#include "cli/bands.h"
#include "cli/output.h"
#include "imagefile/replace_file.h"

namespace fractal {

void CheckOutCanBeCreated(const RenderJob& job) {
    if (job.outPath) {
        // Creating the replacement brings out any failure; Abandon then gives it up, so the target
        // stays as it was.
        FileReplacement(*job.outPath).Abandon();
    }
}

int RunSplit(const RenderJob& job) {
    CheckOutCanBeCreated(job);
    const RowRange rows = job.rows.value_or(RowRange{0, job.request.height});
    std::string lines;
    // job.split is dereferenced unchecked, so it must be set; 400 rows from row 800 give "800
    // 400".
    for (const RowRange band : SplitRows(rows, *job.split)) {
        lines += std::to_string(band.first) + " " + std::to_string(band.count) + "\n";
    }
    return PrintAnswer(lines) ? 0 : StandardOutputFailed();
}

}  // namespace fractal
