// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "imagefile/picture_failures.h"

namespace fractal {

// Where the new content waits until it is complete.
enum class TemporaryKind {
    // A file without a name (O_TMPFILE) where the file system has them, so
    // that a killed process leaves nothing behind; a named one elsewhere.
    Unnamed,
    // Always a hidden named file beside the target.
    Named,
};

// The new content of a file, written in pieces and put in place in one step.
//
// The bytes go to a temporary file in the target's directory; Commit()
// flushes it to disk and only then puts it in place of the target, so an
// existing file is replaced by a complete new one or not at all. A
// replacement that is not committed (abandoned, failed, or destroyed first)
// writes and replaces nothing and leaves no temporary behind.
//
// The replaced file keeps its identity: a symbolic link is followed and the
// file it points to is replaced (the link stays), and the new file takes the
// old one's permission bits, and its owner and group where the process may
// set them. Where no new file can be made beside an existing writable file
// (a directory without write access, no free inodes), or where it could not
// be put in the old one's place (another user's file in a sticky directory),
// the file is written in place instead: the bytes are then held in memory
// until Commit(), which first reserves their whole length on disk and only
// then writes them over the old content, so a replacement that is not
// committed, or for which the disk has no room, still changes nothing.
//
// The constructor throws "Cannot create file <path>" (PictureFailureKind::FileCreate)
// when the file could not be created where the user asked: missing
// directory, no access, a directory, FIFO, device or socket of that name, or
// an existing file that is read-only. Write() and Commit() throw "Cannot
// write file <path>" (PictureFailureKind::FileWrite) when the bytes do not all reach
// the disk; the replacement is then abandoned and, unless a write in place
// failed after its room was reserved, the target is untouched. All failures
// are FileFailures.
class FileReplacement {
  public:
    explicit FileReplacement(std::string path, TemporaryKind temporary = TemporaryKind::Unnamed);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Appends `bytes` to the new content.
    void Write(std::span<const uint8_t> bytes);
    // Writes `bytes` over part of what was written already, from `offset`,
    // for formats whose header is completed at the end (a video's sizes and
    // index). The part must lie within what was written.
    void Rewrite(uint64_t offset, std::span<const uint8_t> bytes);
    // How many bytes the new content holds so far.
    uint64_t size() const noexcept { return written_; }
    // Appends `last`, then makes everything written the whole content of the
    // target. Afterwards nothing more can be written. `beforeReplacing`, when
    // given, runs once the new content is complete and on disk, as the last
    // step before the target is touched; what it throws abandons the
    // replacement, leaving the target as it was.
    void Commit(std::span<const uint8_t> last = {},
                const std::function<void()>& beforeReplacing = {});
    // Drops what was written; the target stays as it was. Safe to call at
    // any time and more than once; after Commit() it does nothing.
    void Abandon() noexcept;

    // The target's name as given, as the messages quote it.
    const std::string& path() const noexcept { return path_; }
    // True when the file is being written in place (see above).
    bool WritesInPlace() const noexcept { return mode_ == Mode::InPlace; }

  private:
    enum class Mode { Unnamed, Named, InPlace };

    void Open(TemporaryKind temporary);
    void WriteToFile(std::span<const uint8_t> bytes);
    void CommitInPlace(std::span<const uint8_t> last, const std::function<void()>& beforeReplacing);
    void LastLook(const std::function<void()>& beforeReplacing);
    void PutInPlace();
    [[noreturn]] void Fail(PictureFailureKind kind, const std::string& reason);

    std::string path_;           // as given
    std::string target_;         // the file to replace, symbolic links followed
    bool targetExists_ = false;  // when opened
    struct stat old_ {};         // the target's owner and mode, when it exists
    Mode mode_ = Mode::Named;
    int fd_ = -1;                // open until committed or abandoned
    std::string temporary_;      // a named temporary, removed unless committed
    std::vector<uint8_t> held_;  // in place: the bytes written so far
    uint64_t written_ = 0;       // bytes of the new content so far
};

// Writes `bytes` as the whole new content of `path` through a FileReplacement,
// with its failures.
void ReplaceFileContents(const std::string& path, const std::vector<uint8_t>& bytes);

// Makes a file size limit (RLIMIT_FSIZE) a failed write instead of a killed
// process: the signal it raises is ignored from here on, so the write
// returns an error and the replacement reports it. Called once at start.
void ReportFileSizeLimitAsWriteFailure();

}  // namespace fractal
