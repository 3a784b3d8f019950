// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace fractal {

// The new content of a file, written in pieces and put in place in one step.
// The bytes go to a temporary file beside the target; Commit() flushes it to
// disk and only then moves it over the target, so an existing file is
// replaced by a complete new one or not at all. A replacement that is not
// committed (abandoned, failed, or destroyed first) writes and replaces
// nothing and leaves no temporary behind.
//
// The constructor throws "Cannot create file <path>" (FailureKind::FileCreate)
// when the file could not be created where the user asked: missing
// directory, no access, a directory of that name, or an existing file that
// is read-only. Write() and Commit() throw "Cannot write file <path>"
// (FailureKind::FileWrite) when the bytes do not all reach the disk; the
// target is then untouched and the replacement abandoned.
class FileReplacement {
  public:
    explicit FileReplacement(std::string path);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Appends `bytes` to the new content.
    void Write(std::span<const uint8_t> bytes);
    // Makes everything written the whole content of the target. Afterwards
    // nothing more can be written.
    void Commit();
    // Drops what was written; the target stays as it was. Safe to call at
    // any time and more than once; after Commit() it does nothing.
    void Abandon() noexcept;

    // The target's name as given, as the messages quote it.
    const std::string& path() const noexcept { return path_; }

  private:
    [[noreturn]] void FailWrite();

    std::string path_;
    std::string temporary_;  // the named temporary, removed unless committed
    int fd_ = -1;            // open until committed or abandoned
};

// Writes `bytes` as the whole new content of `path` through a FileReplacement,
// with its failures.
void ReplaceFileContents(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace fractal
