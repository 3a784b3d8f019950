// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefile/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <optional>
#include <system_error>
#include <utility>

namespace fractal {

namespace {

// As many links in a row as the kernel itself follows before ELOOP.
constexpr int kMaxLinkHops = 40;

std::string SystemReason(int error) {
    return error == 0 ? std::string() : std::error_code(error, std::generic_category()).message();
}

// The directory part with its slash ("a/b/"), or "" for a bare name.
std::string DirectoryPart(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string DirectoryToOpen(const std::string& path) {
    const std::string directory = DirectoryPart(path);
    return directory.empty() ? std::string(".") : directory;
}

// Where `link` points, read relative to the link's own directory; nothing
// when it cannot be read (errno says why).
std::optional<std::string> ReadLink(const std::string& link) {
    char text[PATH_MAX];
    const ssize_t length = readlink(link.c_str(), text, sizeof text);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof text) {
        if (length >= 0) {
            errno = length == 0 ? ENOENT : ENAMETOOLONG;
        }
        return std::nullopt;
    }
    std::string pointee(text, static_cast<size_t>(length));
    return pointee.front() == '/' ? pointee : DirectoryPart(link) + pointee;
}

// What the target is once symbolic links are followed.
struct Target {
    std::string path;
    bool exists = false;
    struct stat info {};
    int error = 0;  // errno when the links could not be followed
};

// Follows `path` through symbolic links to the file they end at, which may
// not exist yet (a link to a file still to be made).
Target FollowLinks(const std::string& path) {
    Target target;
    target.path = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        if (lstat(target.path.c_str(), &target.info) != 0) {
            target.error = errno == ENOENT ? 0 : errno;
            return target;
        }
        if (!S_ISLNK(target.info.st_mode)) {
            target.exists = true;
            return target;
        }
        std::optional<std::string> pointee = ReadLink(target.path);
        if (!pointee) {
            target.error = errno;
            return target;
        }
        target.path = std::move(*pointee);
    }
    target.error = ELOOP;
    return target;
}

// Why the target cannot be replaced, or "" when it can: it must be absent
// or a regular file we may write to, as writing it directly would need.
std::string RefusalOf(const Target& target) {
    if (target.error != 0) {
        return SystemReason(target.error);
    }
    if (target.path.empty() || target.path.back() == '/') {
        return SystemReason(target.path.empty() ? ENOENT : EISDIR);
    }
    if (!target.exists) {
        return {};
    }
    if (S_ISDIR(target.info.st_mode)) {
        return SystemReason(EISDIR);
    }
    if (!S_ISREG(target.info.st_mode)) {
        return "Not a regular file";
    }
    if (faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) {
        return SystemReason(errno);
    }
    return {};
}

// In a sticky directory such as /tmp only the file's owner, the
// directory's owner or root may rename over a file, so another user's
// writable file there can only be written in place.
bool OnlyWritableInPlace(const Target& target) {
    struct stat directory {};
    if (!target.exists || stat(DirectoryToOpen(target.path).c_str(), &directory) != 0) {
        return false;
    }
    const uid_t self = geteuid();
    return (directory.st_mode & S_ISVTX) != 0 && self != 0 && target.info.st_uid != self &&
           directory.st_uid != self;
}

// True when the failed open only says that the file system (or the kernel)
// has no unnamed files; anything else is about the directory.
bool NoUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Linking an unnamed file goes through its /proc/self/fd entry.
bool CanLinkUnnamedFiles() {
    return access("/proc/self/fd", X_OK) == 0;
}

// A hidden name beside the target that no other file has yet: ".fractal-PID-N.tmp".
template <typename TryName>
bool UseFreshName(const std::string& target, std::string& name, TryName tryName) {
    static std::atomic<unsigned> counter{0};
    const std::string stem = DirectoryPart(target) + ".fractal-" + std::to_string(getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = stem + std::to_string(counter++) + ".tmp";
        if (tryName(name)) {
            return true;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    name.clear();
    return false;
}

int CreateNamedTemporary(const std::string& target, mode_t mode, std::string& name) {
    int fd = -1;
    UseFreshName(target, name, [&](const std::string& candidate) {
        fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        return fd >= 0;
    });
    return fd;
}

// The old file's owner and group (where this process may set them), then
// its permission bits. Set-user and set-group bits survive only with the
// owner or group they belong to, as the kernel clears them on a write by
// anyone else. Nothing here is fatal: the new file was made 0600, so a
// failure can only leave it closed to others.
void TakeIdentity(int fd, const struct stat& old) {
    struct stat now {};
    if (fstat(fd, &now) != 0) {
        return;
    }
    // The condition does the work: owner and group together where this
    // process may set them, else the group alone, each tried only when the
    // one before failed. Neither failing is no error (the file then stays
    // ours, with our group), so the body is empty; the results must still
    // be looked at, as the C library marks fchown's.
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        fchown(fd, old.st_uid, old.st_gid) != 0 && now.st_gid != old.st_gid &&
        fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    }
    if (fstat(fd, &now) != 0) {
        return;
    }
    mode_t mode = old.st_mode & 07777;
    if (now.st_uid != old.st_uid) {
        mode &= ~static_cast<mode_t>(S_ISUID);
    }
    if (now.st_gid != old.st_gid) {
        mode &= ~static_cast<mode_t>(S_ISGID);
    }
    (void)fchmod(fd, mode);
}

// Writes all of `bytes` through `step` (one write or pwrite call given the
// bytes left and how many are written already), retrying interrupted and
// partial writes; returns 0 or the errno that stopped it.
template <typename Step>
int WriteAllBy(std::span<const uint8_t> bytes, const Step& step) {
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = step(bytes.subspan(written), written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return errno;
        }
        if (n == 0) {
            return ENOSPC;
        }
        written += static_cast<size_t>(n);
    }
    return 0;
}

// Writes all of `bytes` at `offset`, leaving the file position alone.
int WriteAllAt(int fd, uint64_t offset, std::span<const uint8_t> bytes) {
    return WriteAllBy(bytes, [&](std::span<const uint8_t> left, size_t written) {
        return pwrite(fd, left.data(), left.size(), static_cast<off_t>(offset + written));
    });
}

// Writes all of `bytes` at the file position.
int WriteAll(int fd, std::span<const uint8_t> bytes) {
    return WriteAllBy(bytes, [&](std::span<const uint8_t> left, size_t /*written*/) {
        return write(fd, left.data(), left.size());
    });
}

// A renamed or linked name lasts a crash only once its directory is on disk.
void SyncDirectory(const std::string& path) {
    const int fd = open(DirectoryToOpen(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)fsync(fd);
        close(fd);
    }
}

}  // namespace

FileReplacement::FileReplacement(std::string path, TemporaryKind temporary)
    : path_(std::move(path)) {
    Open(temporary);
}

FileReplacement::~FileReplacement() {
    Abandon();
}

void FileReplacement::Open(TemporaryKind temporary) {
    const Target target = FollowLinks(path_);
    const std::string refusal = RefusalOf(target);
    if (!refusal.empty()) {
        throw FileFailureFor(PictureFailureKind::FileCreate, path_, refusal);
    }
    target_ = target.path;
    targetExists_ = target.exists;
    // A new file gets what the umask leaves of 0666, as any other would; a
    // replacement starts closed to others until it has the old file's bits.
    const mode_t mode = targetExists_ ? 0600 : 0666;
    int error = 0;
    const bool replaceable = !OnlyWritableInPlace(target);
    if (replaceable && temporary == TemporaryKind::Unnamed && CanLinkUnnamedFiles()) {
        fd_ = open(DirectoryToOpen(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        mode_ = Mode::Unnamed;
        error = fd_ < 0 ? errno : 0;
    }
    if (replaceable && fd_ < 0 && (error == 0 || NoUnnamedFiles(error))) {
        fd_ = CreateNamedTemporary(target_, mode, temporary_);
        mode_ = Mode::Named;
        error = fd_ < 0 ? errno : 0;
    }
    if (fd_ >= 0) {
        old_ = target.info;
        return;
    }
    if (targetExists_) {
        // No new file can be made here, but the old one can still be
        // written. O_NONBLOCK keeps a FIFO put there meanwhile from hanging
        // the open; fstat then refuses it.
        fd_ = open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat info {};
        if (fd_ >= 0 && fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) {
            mode_ = Mode::InPlace;
            return;
        }
        error = fd_ >= 0 ? 0 : errno;
    }
    Fail(PictureFailureKind::FileCreate, error == 0 ? "Not a regular file" : SystemReason(error));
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
    std::vector<uint8_t>().swap(held_);
}

void FileReplacement::Fail(PictureFailureKind kind, const std::string& reason) {
    Abandon();
    throw FileFailureFor(kind, path_, reason);
}

void FileReplacement::WriteToFile(std::span<const uint8_t> bytes) {
    const int error = WriteAll(fd_, bytes);
    if (error != 0) {
        Fail(PictureFailureKind::FileWrite, SystemReason(error));
    }
}

void FileReplacement::Write(std::span<const uint8_t> bytes) {
    if (fd_ < 0) {
        Fail(PictureFailureKind::FileWrite, {});
    }
    if (mode_ == Mode::InPlace) {
        held_.insert(held_.end(), bytes.begin(), bytes.end());
    } else {
        WriteToFile(bytes);
    }
    written_ += bytes.size();
}

void FileReplacement::Rewrite(uint64_t offset, std::span<const uint8_t> bytes) {
    if (fd_ < 0 || offset > written_ || bytes.size() > written_ - offset) {
        Fail(PictureFailureKind::FileWrite, {});
    }
    if (mode_ == Mode::InPlace) {
        std::copy(bytes.begin(), bytes.end(), held_.begin() + static_cast<ptrdiff_t>(offset));
        return;
    }
    // The temporary was made for this content, so it starts at offset 0.
    const int error = WriteAllAt(fd_, offset, bytes);
    if (error != 0) {
        Fail(PictureFailureKind::FileWrite, SystemReason(error));
    }
}

void FileReplacement::LastLook(const std::function<void()>& beforeReplacing) {
    if (!beforeReplacing) {
        return;
    }
    try {
        beforeReplacing();
    } catch (...) {
        Abandon();
        throw;
    }
}

void FileReplacement::Commit(std::span<const uint8_t> last,
                             const std::function<void()>& beforeReplacing) {
    if (fd_ < 0) {
        Fail(PictureFailureKind::FileWrite, {});
    }
    if (mode_ == Mode::InPlace) {
        CommitInPlace(last, beforeReplacing);
        return;
    }
    WriteToFile(last);
    // Only now: a write by anyone without the right to set them clears the
    // set-user and set-group bits again.
    if (targetExists_) {
        TakeIdentity(fd_, old_);
    }
    if (fsync(fd_) != 0) {
        Fail(PictureFailureKind::FileWrite, SystemReason(errno));
    }
    LastLook(beforeReplacing);
    PutInPlace();
    SyncDirectory(target_);
}

// The old bytes are lost from the first write on, so the whole new length
// is reserved on disk before it: when the disk cannot hold it, the old file
// is left as it was. The new bytes then go over the old ones from the start
// (freeing the old blocks first would give them away) and the file is cut
// to the new length.
void FileReplacement::CommitInPlace(std::span<const uint8_t> last,
                                    const std::function<void()>& beforeReplacing) {
    LastLook(beforeReplacing);
    struct stat before {};
    if (fstat(fd_, &before) != 0) {
        Fail(PictureFailureKind::FileWrite, SystemReason(errno));
    }
    const auto length = static_cast<off_t>(held_.size() + last.size());
    if (const int error = length > 0 ? posix_fallocate(fd_, 0, length) : 0; error != 0) {
        // A file system may keep what it reserved before it gave up.
        [[maybe_unused]] const int restored = ftruncate(fd_, before.st_size);
        Fail(PictureFailureKind::FileWrite, SystemReason(error));
    }
    if (lseek(fd_, 0, SEEK_SET) != 0) {
        Fail(PictureFailureKind::FileWrite, SystemReason(errno));
    }
    WriteToFile(held_);
    WriteToFile(last);
    if (ftruncate(fd_, length) != 0) {
        Fail(PictureFailureKind::FileWrite, SystemReason(errno));
    }
    const bool synced = fsync(fd_) == 0;
    const int error = errno;
    const bool closed = close(fd_) == 0;
    fd_ = -1;
    if (!synced || !closed) {
        Fail(PictureFailureKind::FileWrite, SystemReason(synced ? errno : error));
    }
    std::vector<uint8_t>().swap(held_);
}

// The complete, flushed temporary takes the target's place. An unnamed one
// is linked straight in as the target when there was none; otherwise it is
// linked under a hidden name and renamed over the target, the one moment a
// kill could leave a name behind.
void FileReplacement::PutInPlace() {
    if (mode_ == Mode::Unnamed) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        const auto linkAs = [&](const std::string& name) {
            return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
        };
        if (!targetExists_ && linkAs(target_)) {
            close(fd_);
            fd_ = -1;
            return;
        }
        if (!UseFreshName(target_, temporary_, linkAs)) {
            Fail(PictureFailureKind::FileCreate, SystemReason(errno));
        }
    }
    if (close(fd_) != 0) {
        fd_ = -1;
        Fail(PictureFailureKind::FileWrite, SystemReason(errno));
    }
    fd_ = -1;
    if (rename(temporary_.c_str(), target_.c_str()) != 0) {
        Fail(PictureFailureKind::FileCreate, SystemReason(errno));
    }
    temporary_.clear();
}

void ReplaceFileContents(const std::string& path, const std::vector<uint8_t>& bytes) {
    FileReplacement replacement(path);
    replacement.Commit(bytes);
}

void ReportFileSizeLimitAsWriteFailure() {
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace fractal
