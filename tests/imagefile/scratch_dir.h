// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the file tests share: a fresh directory per test, and reading back
// what a save left in it.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/failure.h"
#include "imagefile/picture_failures.h"
#include "tests/support/files.h"

namespace fractal::jpeg_readback {

using test_support::EachEntry;
using test_support::NamesIn;
using test_support::ReadBytes;
using test_support::ReadText;
using test_support::WriteText;

// The message of the failure `save` throws, or "" when it throws none.
template <typename Save>
std::string FailureOf(Save save, std::optional<PictureFailureKind>* kind = nullptr) {
    try {
        save();
    } catch (const Failure& failure) {
        if (kind != nullptr) {
            *kind = PictureKindOf(failure);
        }
        return failure.what();
    }
    return "";
}

// Caps the size of any file this process writes for the object's life, so
// a write stops short as on a full disk (SIGXFSZ is ignored meanwhile, so
// the write fails with EFBIG instead of killing the test).
class ScopedFileSizeLimit {
  public:
    explicit ScopedFileSizeLimit(uint64_t bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

  private:
    rlimit original_{};
    void (*previousHandler_)(int) = nullptr;
};

// A directory of its own for each test, removed afterwards even when the
// test took its permissions away.
class ScratchDirTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    std::filesystem::path dir_;
};

}  // namespace fractal::jpeg_readback
