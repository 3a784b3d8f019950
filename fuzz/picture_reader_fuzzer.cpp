// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a picture file handed to --from or --join: reading its texts,
// the request they record and every row either works or fails with the
// reader's FileRead failure; nothing crashes, hangs or throws anything else.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/failure.h"
#include "fuzz/property.h"
#include "imagefile/picture_failures.h"
#include "imagefile/picture_reader.h"
#include "imagefile/request_texts.h"

namespace {

using fractal::Failure;
using fractal::FailureKind;
using fractal::PictureFailureKind;
using fractal::PictureKindOf;

// Rows are read only for pictures this narrow: a header may claim any
// width, and a row buffer of gigabytes is the fuzzer's memory limit, not a
// fault. The join refuses widths its texts do not give anyway.
constexpr int32_t kWidestRead = 4096;
// A picture without columns has no bytes to read, so each of its rows costs
// a call and nothing else: a header's 2^31 of them are time, not a fault.
constexpr int32_t kTallestEmptyRead = 4096;

void ReadAll(fractal::PictureReader& reader) {
    try {
        fractal::RequestFromTexts(reader.texts());
    } catch (const Failure& failure) {
        fractal::fuzz::Require(PictureKindOf(failure) == PictureFailureKind::FileRead,
                               "a bad text fails as the file's fault", failure.what());
    }
    if (reader.width() < 0 || reader.width() > kWidestRead || reader.height() < 0) {
        return;
    }
    if (reader.width() == 0 && reader.height() > kTallestEmptyRead) {
        return;
    }
    int32_t rows = 0;
    while (rows < reader.height()) {
        const int32_t got = reader.ReadRows(7).height;
        fractal::fuzz::Require(got > 0, "every read before the end gives rows", "");
        rows += got;
    }
    reader.Finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    // fmemopen refuses an empty buffer; one byte more that is never read.
    bytes.push_back(0);
    std::FILE* file = fmemopen(bytes.data(), size == 0 ? 1 : size, "rb");
    if (file == nullptr) {
        return 0;
    }
    try {
        const std::unique_ptr<fractal::PictureReader> reader = fractal::ReadPicture(file);
        ReadAll(*reader);
    } catch (const Failure& failure) {
        const bool fileFault = PictureKindOf(failure) == PictureFailureKind::FileRead ||
                               failure.kind() == FailureKind::Resources;
        fractal::fuzz::Require(fileFault, "a damaged file fails as the file's fault",
                               failure.what());
    }
    return 0;
}
