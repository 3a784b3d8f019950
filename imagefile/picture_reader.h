// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "imagefile/picture_stream.h"
#include "imagefile/rgb_picture.h"

namespace fractal {

// A PNG or PPM file read a band of rows at a time: its size and texts (PNG
// text chunks before the pixels, PPM comment lines "# key value") come with
// opening, the rows only when asked for, so a picture of any size costs the
// memory of one band. Only what this program writes is read: 8-bit RGB,
// PNG not interlaced, PPM with maximum value 255.
//
// Every failure is PictureFailureKind::FileRead with a message saying what is wrong
// with the file ("is not a PNG or PPM picture", "is damaged: ...", "ends
// before its last row"); damaged and hostile files only ever fail this way.
class PictureReader {
  public:
    virtual ~PictureReader() = default;

    int32_t width() const noexcept { return width_; }
    int32_t height() const noexcept { return height_; }
    const std::vector<PictureText>& texts() const noexcept { return texts_; }

    // The next `count` rows (at most those left).
    virtual RgbPicture ReadRows(int32_t count) = 0;
    // After the last row: checks the rest of the file.
    virtual void Finish() = 0;

    // True when the file, a regular one, is no longer as it was when it was
    // opened: its bytes were written over or it was cut or extended since.
    bool ChangedSinceOpened() const;

  protected:
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<PictureText> texts_;

  private:
    friend std::unique_ptr<PictureReader> ReadPicture(std::FILE* file);

    int fd_ = -1;  // the regular file read, or -1
    struct stat opened_ {};
};

// Reads from `file`, which the reader closes, telling PNG from PPM by the
// first bytes.
std::unique_ptr<PictureReader> ReadPicture(std::FILE* file);

// Opens `path` for ReadPicture; "cannot be opened: " and the system's
// reason when it cannot (PictureFailureKind::FileOpen when the system ran out of
// open files or memory, FileRead otherwise).
std::unique_ptr<PictureReader> OpenPicture(const std::string& path);

// Reads every row left, a few at a time, and the end of the file: a file
// cut short or damaged anywhere fails as ReadRows() and Finish() do.
void ReadThrough(PictureReader& reader);

}  // namespace fractal
