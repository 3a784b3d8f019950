// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefile/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "engine/failure.h"

namespace fractal {

namespace {

Failure CannotCreate(const std::string& path) {
    return {FailureKind::FileCreate, "Cannot create file " + path};
}

Failure CannotWrite(const std::string& path) {
    return {FailureKind::FileWrite, "Cannot write file " + path};
}

std::string DirectoryPart(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The target must be something we would be allowed to overwrite in place:
// a directory or a read-only file refuses, as creating it directly would.
bool TargetAcceptsReplacement(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return errno == ENOENT;
    }
    if (S_ISDIR(info.st_mode)) {
        return false;
    }
    return access(path.c_str(), W_OK) == 0;
}

int CreateTemporaryBeside(const std::string& path, std::string& temporary) {
    static std::atomic<unsigned> counter{0};
    const std::string stem = DirectoryPart(path) + ".fractal-" + std::to_string(getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = stem + std::to_string(counter++) + ".tmp";
        // Mode 0666 lets the umask decide, as for any newly created file.
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

FileReplacement::FileReplacement(std::string path) : path_(std::move(path)) {
    if (path_.empty() || path_.back() == '/' || !TargetAcceptsReplacement(path_)) {
        throw CannotCreate(path_);
    }
    fd_ = CreateTemporaryBeside(path_, temporary_);
    if (fd_ < 0) {
        temporary_.clear();
        throw CannotCreate(path_);
    }
}

FileReplacement::~FileReplacement() {
    Abandon();
}

void FileReplacement::Abandon() noexcept {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        temporary_.clear();
    }
}

void FileReplacement::FailWrite() {
    Abandon();
    throw CannotWrite(path_);
}

void FileReplacement::Write(std::span<const uint8_t> bytes) {
    if (fd_ < 0 || !WriteAll(fd_, bytes)) {
        FailWrite();
    }
}

void FileReplacement::Commit() {
    if (fd_ < 0) {
        FailWrite();
    }
    const bool synced = fsync(fd_) == 0;
    const bool closed = close(fd_) == 0;
    fd_ = -1;
    if (!synced || !closed) {
        FailWrite();
    }
    if (rename(temporary_.c_str(), path_.c_str()) != 0) {
        Abandon();
        throw CannotCreate(path_);
    }
    temporary_.clear();
}

void ReplaceFileContents(const std::string& path, const std::vector<uint8_t>& bytes) {
    FileReplacement replacement(path);
    replacement.Write(bytes);
    replacement.Commit();
}

}  // namespace fractal
