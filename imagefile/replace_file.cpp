// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefile/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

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

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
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
    return fsync(fd) == 0;
}

}  // namespace

void ReplaceFileContents(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (path.empty() || path.back() == '/' || !TargetAcceptsReplacement(path)) {
        throw CannotCreate(path);
    }
    std::string temporary;
    const int fd = CreateTemporaryBeside(path, temporary);
    if (fd < 0) {
        throw CannotCreate(path);
    }
    const bool complete = WriteAll(fd, bytes);
    const bool closed = close(fd) == 0;
    if (!complete || !closed) {
        unlink(temporary.c_str());
        throw CannotWrite(path);
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        throw CannotCreate(path);
    }
}

}  // namespace fractal
