// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefile/replace_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/failure.h"
#include "imagefile/picture_failures.h"
#include "tests/imagefile/scratch_dir.h"

namespace fractal {
namespace {

namespace fs = std::filesystem;

// The file tests' shared fixture and helpers.
using jpeg_readback::FailureOf;
using jpeg_readback::ScopedFileSizeLimit;
using jpeg_readback::ScratchDirTest;
using test_support::NamesIn;
using test_support::ReadBytes;
using test_support::ReadText;
using test_support::WriteText;

// These ids serve two ends: a child started as root switches to them to act as an ordinary user,
// and the tests compare a replaced file's owner and group with them.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// Takes the characters alone, without a terminating zero, so Bytes("abc") is three bytes and the
// sizes and offsets in the tests can be counted from the literals.
std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Uses lstat, so a symbolic link is described as itself and not as its target. If the call fails,
// the expectation is recorded and the caller gets a zeroed struct.
struct stat StatOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info;
}

mode_t ModeOf(const fs::path& path) {
    // The mask drops the file type and keeps the set-user, set-group and sticky bits beside the
    // nine permission bits: a regular file's 0100640 becomes 0640, and 06755 stays visible in
    // full.
    return StatOf(path).st_mode & 07777;
}

// The failure's system reason, or "" when it throws none or another kind.
template <typename Save>
std::string ReasonOf(Save save) {
    // An exception that is no Failure is not caught here and goes on to the test, so an unexpected
    // kind of error is not mistaken for an empty reason.
    try {
        save();
    } catch (const FileFailure& failure) {
        return failure.reason();
    } catch (const Failure&) {
    }
    return "";
}

// Sets the umask for the object's life.
class ScopedUmask {
  public:
    // The umask can be read only by setting it, so the constructor gets the previous value from
    // the same call that installs the new one. It belongs to the whole process and is inherited by
    // children forked while the object lives.
    explicit ScopedUmask(mode_t mask) : previous_(umask(mask)) {}
    ~ScopedUmask() { umask(previous_); }
    // A copy would restore the mask a second time, at the end of its own life, and could undo a
    // mask set in between.
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

  private:
    mode_t previous_;
};

// Runs `body` in a child process and returns its exit status, or 128 + the
// signal that ended it. The child reports by its exit status only.
template <typename Body>
int InChild(Body body) {
    const pid_t child = fork();
    if (child == 0) {
        // _exit leaves at once: the child's copy of the test runner must not go on to further
        // tests, run exit handlers or flush output buffered by the parent. A body must therefore
        // return, because an exception leaving it would unwind into that copied runner.
        _exit(body());
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    // A child that returns 4 gives 4, and one ended by SIGKILL, signal 9, gives 128 + 9 = 137.
    // Bodies keep their own statuses below 128 so that the two ranges stay apart.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// InChild as the user "nobody"; status 3 when the child cannot become it.
template <typename Body>
int InChildAsNobody(Body body) {
    return InChild([&] {
        // The group has to change first: once the user id is no longer root's, the process may not
        // switch to another group.
        if (setgid(kNogroup) != 0 || setuid(kNobody) != 0) {
            return 3;
        }
        return body();
    });
}

// Finds out by trying: O_TMPFILE takes the directory instead of a file name and makes a file
// without an entry in it. Closing the only descriptor frees that file, so the probe leaves no
// trace. A failure of any kind counts as no support.
bool HasUnnamedFiles(const fs::path& dir) {
    const int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    close(fd);
    return true;
}

// Every case runs with both kinds of temporary: the unnamed one is what this
// machine's file systems give, the named one what others fall back on.
class FileReplacementTest : public ScratchDirTest,
                            public ::testing::WithParamInterface<TemporaryKind> {
  protected:
    // Does a whole replacement in one step, for tests that look only at the outcome. The object is
    // gone when this returns or throws, so what the caller sees afterwards includes the
    // destructor's work.
    void Replace(const fs::path& path, const std::string& text) {
        FileReplacement replacement(path.string(), GetParam());
        replacement.Commit(Bytes(text));
    }
    // Writes `text` over an old file of `mode` as an ordinary user would.
    // Root may keep set-id bits through a write, where for anyone else the
    // system clears them, so a mode set before the last write would pass
    // unseen as root: then the old file is given to "nobody", who replaces
    // it in a child process.
    void ReplaceModeAsAnOrdinaryUser(const fs::path& path, mode_t mode, const std::string& text) {
        WriteText(path, "previous picture");
        // An ordinary user already is the case wanted and replaces the file directly. The ASSERT
        // macros here return from this helper only, so after a failed step the calling test still
        // runs its own expectations.
        if (geteuid() != 0) {
            ASSERT_EQ(chmod(path.c_str(), mode), 0);
            Replace(path, text);
            return;
        }
        // Given away first: a change of owner clears the set-id bits.
        ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
        ASSERT_EQ(chown(path.c_str(), kNobody, kNogroup), 0);
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        const TemporaryKind kind = GetParam();
        const int status = InChildAsNobody([&] {
            // The failure is turned into a status inside the child, since neither an exception nor
            // a gtest expectation can reach the parent from there.
            try {
                FileReplacement replacement(path.string(), kind);
                replacement.Commit(Bytes(text));
            } catch (const Failure&) {
                return 4;
            }
            return 0;
        });
        ASSERT_EQ(status, 0) << "3: no change of user, 4: refused";
    }
    std::string CreateFailureOf(const fs::path& path,
                                std::optional<PictureFailureKind>* kind = nullptr) {
        // Only constructs the object, with no Write or Commit, so a message returned here proves
        // that the target was refused before any content was taken.
        return FailureOf([&] { FileReplacement replacement(path.string(), GetParam()); }, kind);
    }
};

TEST_P(FileReplacementTest, PiecesBecomeTheWholeContentOnlyAtCommit) {
    const fs::path path = dir_ / "poster.ppm";
    // The old content is 41 bytes and the new one 17, so a tail left over from the old file would
    // show in the comparison after the commit.
    WriteText(path, "previous picture, longer than the new one");
    FileReplacement replacement(path.string(), GetParam());
    replacement.Write(Bytes("P6\n2 1\n255\n"));
    // An empty piece is allowed and adds nothing; it must neither fail nor end the content, as the
    // next piece still follows it.
    replacement.Write({});
    replacement.Write(Bytes("abc"));
    EXPECT_EQ(ReadText(path), "previous picture, longer than the new one")
        << "the target changes only at commit";
    replacement.Commit(Bytes("def"));
    EXPECT_EQ(ReadText(path), "P6\n2 1\n255\nabcdef");
    // Comparing the whole set of names, rather than testing that the target exists, also catches a
    // temporary left in the directory.
    EXPECT_EQ(NamesIn(dir_), std::set<std::string>{"poster.ppm"});
}

// A container that learns its sizes only at the end goes back over its
// header; the rest of the content stays as written.
TEST_P(FileReplacementTest, RewritingCompletesWhatWasWrittenBefore) {
    const fs::path path = dir_ / "film.mkv";
    WriteText(path, "previous film");
    FileReplacement replacement(path.string(), GetParam());
    replacement.Write(Bytes("size ????; "));
    replacement.Write(Bytes("frames"));
    EXPECT_EQ(replacement.size(), 17U);
    replacement.Rewrite(5, Bytes("0017"));
    replacement.Rewrite(0, Bytes("S"));
    // Offset 17 is the very end of the content. With no bytes to place there, nothing reaches
    // beyond what was written, so this edge is accepted.
    replacement.Rewrite(17, {});
    EXPECT_EQ(replacement.size(), 17U) << "rewriting adds nothing";
    EXPECT_EQ(ReadText(path), "previous film");
    // The final piece must land after the 17 bytes although the last rewrites went to earlier
    // offsets: rewriting must not move the place where content is appended.
    replacement.Commit(Bytes("."));
    EXPECT_EQ(ReadText(path), "Size 0017; frames.");
    EXPECT_EQ(NamesIn(dir_), std::set<std::string>{"film.mkv"});
}

TEST_P(FileReplacementTest, RewritingBeyondWhatWasWrittenFails) {
    const fs::path path = dir_ / "film.mkv";
    WriteText(path, "previous film");
    // Four bytes are written and two are rewritten. Offset 3 starts inside but ends at 5, offset 5
    // starts past the end, and the largest offset plus 2 wraps round to 1, which a plain check of
    // the sum against the size would let through.
    for (const uint64_t offset : {uint64_t{3}, uint64_t{5}, ~uint64_t{0}}) {
        FileReplacement replacement(path.string(), GetParam());
        replacement.Write(Bytes("abcd"));
        std::optional<PictureFailureKind> kind;
        EXPECT_EQ(FailureOf([&] { replacement.Rewrite(offset, Bytes("xy")); }, &kind),
                  "Cannot write file " + path.string())
            << offset;
        EXPECT_EQ(kind, PictureFailureKind::FileWrite);
        EXPECT_EQ(ReadText(path), "previous film");
        // The replacement is still alive at this point, so a named temporary must have been
        // removed by the failed Rewrite itself and not by the destructor.
        EXPECT_EQ(NamesIn(dir_), std::set<std::string>{"film.mkv"}) << "abandoned";
    }
}

TEST_P(FileReplacementTest, CommitWithoutBytesLeavesAnEmptyFile) {
    for (const bool existing : {true, false}) {
        const fs::path path = dir_ / (existing ? "old.ppm" : "new.ppm");
        if (existing) {
            WriteText(path, "previous picture");
        }
        FileReplacement replacement(path.string(), GetParam());
        // No Write came before, so the content is empty. That is a valid result and not a missing
        // one: the old file's 16 bytes must go, and a new name must appear with size 0.
        replacement.Commit();
        EXPECT_TRUE(fs::is_regular_file(path)) << path;
        EXPECT_EQ(fs::file_size(path), 0u) << path;
    }
    EXPECT_EQ(NamesIn(dir_), (std::set<std::string>{"old.ppm", "new.ppm"}));
}

TEST_P(FileReplacementTest, AnUncommittedReplacementChangesNothing) {
    struct Case {
        bool existing;    // a file of that name is there before
        bool explicitly;  // Abandon() called, rather than only the destructor
        const char* why;
    };
    const Case cases[] = {
        {true, true, "abandoned: the old file stays byte for byte"},
        {true, false, "dropped by an exception unwinding past it"},
        {false, true, "abandoned: no new file appears"},
        {false, false, "dropped: no new file appears"},
    };
    for (const Case& c : cases) {
        // The row's index gives each case a directory of its own, case0 to case3, so the names
        // compared are not mixed with another row's files.
        const fs::path base = dir_ / ("case" + std::to_string(&c - cases));
        fs::create_directory(base);
        const fs::path path = base / "poster.ppm";
        if (c.existing) {
            WriteText(path, "previous picture");
        }
        const std::set<std::string> before = NamesIn(base);
        {
            // The inner block ends the object's life before the checks. In the rows without
            // Abandon() the destructor alone has to clean up; in the others it runs after two
            // explicit calls and must find nothing left to do.
            FileReplacement replacement(path.string(), GetParam());
            replacement.Write(Bytes("half a picture"));
            if (c.explicitly) {
                replacement.Abandon();
                replacement.Abandon();  // twice is harmless
            }
        }
        EXPECT_EQ(NamesIn(base), before) << c.why;
        if (c.existing) {
            EXPECT_EQ(ReadText(path), "previous picture") << c.why;
        }
    }
}

// The last look before the target is touched: what it throws leaves the
// target as it was, and nothing behind; without a throw, it runs once the
// content is complete.
TEST_P(FileReplacementTest, WhatThrowsJustBeforeReplacingLeavesTheTarget) {
    for (const bool existing : {true, false}) {
        const fs::path path = dir_ / (existing ? "old.ppm" : "new.ppm");
        if (existing) {
            WriteText(path, "previous picture");
        }
        const std::set<std::string> before = NamesIn(dir_);
        FileReplacement replacement(path.string(), GetParam());
        replacement.Write(Bytes("new "));
        EXPECT_THROW(
            replacement.Commit(Bytes("picture"), [] { throw std::runtime_error("stopped"); }),
            std::runtime_error);
        // The first replacement has not been destroyed yet, so it is Commit that must have removed
        // the temporary when the callback threw.
        EXPECT_EQ(NamesIn(dir_), before) << existing;
        if (existing) {
            EXPECT_EQ(ReadText(path), "previous picture");
        }
        // A second replacement of the same path must work while the failed one still exists, which
        // shows that the failure left nothing in the way.
        FileReplacement again(path.string(), GetParam());
        // Starts as false so that a callback which is never called fails the test, just as one
        // called too late does.
        bool untouched = false;
        again.Commit(Bytes("new picture"), [&] {
            // Evaluated inside the callback, the last moment at which the target must still be in
            // its old state: the old text for an existing file, no file at all for a new name.
            untouched = existing ? ReadText(path) == "previous picture" : !fs::exists(path);
        });
        EXPECT_TRUE(untouched) << existing;
        EXPECT_EQ(ReadText(path), "new picture");
    }
}

TEST_P(FileReplacementTest, AShortWriteAbandonsAndLeavesTheOldFile) {
    const fs::path path = dir_ / "poster.ppm";
    WriteText(path, "previous picture");
    FileReplacement replacement(path.string(), GetParam());
    replacement.Write(std::vector<uint8_t>(150, 'a'));
    std::optional<PictureFailureKind> kind;
    std::string message;
    std::string reason;
    {
        // With 150 bytes written and a limit of 200, the next 100 do not fit: the file could take
        // 50 of them at most. The block lifts the limit before the checks below, so the later
        // calls cannot fail because of it.
        const ScopedFileSizeLimit limit(200);
        message = FailureOf([&] { replacement.Write(std::vector<uint8_t>(100, 'b')); }, &kind);
    }
    EXPECT_EQ(message, "Cannot write file " + path.string());
    EXPECT_EQ(kind, PictureFailureKind::FileWrite);
    EXPECT_EQ(NamesIn(dir_), std::set<std::string>{"poster.ppm"}) << "no temporary left";
    // Once failed, the replacement cannot be completed by later calls.
    EXPECT_EQ(FailureOf([&] { replacement.Write(Bytes("more")); }),
              "Cannot write file " + path.string());
    EXPECT_EQ(FailureOf([&] { replacement.Commit(); }), "Cannot write file " + path.string());
    EXPECT_EQ(ReadText(path), "previous picture");
}

TEST_P(FileReplacementTest, TheSystemsReasonComesWithTheFailure) {
    // The three reasons come from three stages: a missing parent directory, a target that is a
    // directory, and a write that the size limit stops.
    EXPECT_EQ(ReasonOf([&] { Replace(dir_ / "missing" / "x.ppm", "new"); }),
              "No such file or directory");
    fs::create_directory(dir_ / "taken.ppm");
    EXPECT_EQ(ReasonOf([&] { Replace(dir_ / "taken.ppm", "new"); }), "Is a directory");
    FileReplacement replacement((dir_ / "x.ppm").string(), GetParam());
    // Set only after the replacement exists, so the limit acts on the 100 bytes written at the
    // commit. Being declared later, it is also lifted before the replacement is destroyed.
    const ScopedFileSizeLimit limit(10);
    EXPECT_EQ(ReasonOf([&] { replacement.Commit(std::vector<uint8_t>(100)); }), "File too large");
}

TEST_P(FileReplacementTest, TheNewFileTakesTheOldFilesPermissionBits) {
    // A umask that would close everything shows that the bits come from the
    // old file, not from the defaults of a new one.
    const ScopedUmask mask(077);
    const mode_t modes[] = {
        0600,   // private stays private, not widened to the umask's 0644
        0640,   // group may read
        0755,   // executable stays executable
        0604,   // others but not the group
        06755,  // set-user and set-group bits, ours to keep as the owner
    };
    for (const mode_t mode : modes) {
        // The name holds the mode in decimal, so 0640 gives "mode416". It only has to differ from
        // row to row.
        const fs::path path = dir_ / ("mode" + std::to_string(mode));
        // The umask of 077 reaches the child too, since a fork passes it on. The old file's mode
        // does not suffer from it, because chmod ignores the umask.
        ReplaceModeAsAnOrdinaryUser(path, mode, "new picture");
        EXPECT_EQ(ReadText(path), "new picture");
        EXPECT_EQ(ModeOf(path), mode) << std::oct << mode;
    }
}

TEST_P(FileReplacementTest, ANewFileGetsWhatTheUmaskLeaves) {
    for (const mode_t mask : {022, 077, 002}) {
        // Lives for one round of the loop, so each mask is undone before the next is set and the
        // values do not add up.
        const ScopedUmask scoped(mask);
        const fs::path path = dir_ / ("umask" + std::to_string(mask));
        Replace(path, "new picture");
        // A new file starts from 0666, without execute bits: mask 022 leaves 0644, 077 leaves 0600
        // and 002 leaves 0664.
        EXPECT_EQ(ModeOf(path), 0666 & ~mask) << std::oct << mask;
    }
}

TEST_P(FileReplacementTest, TheOwnerAndGroupStayWhereTheProcessMaySetThem) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file to another user";
    }
    const fs::path path = dir_ / "theirs.jpg";
    WriteText(path, "previous picture");
    ASSERT_EQ(chown(path.c_str(), kNobody, kNogroup), 0);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    // The new file is made by root, so it would belong to root unless the replacement passed on
    // the old file's owner and group.
    Replace(path, "new picture");
    EXPECT_EQ(ReadText(path), "new picture");
    EXPECT_EQ(StatOf(path).st_uid, kNobody);
    EXPECT_EQ(StatOf(path).st_gid, kNogroup);
    EXPECT_EQ(ModeOf(path), 0640u);
}

TEST_P(FileReplacementTest, SetIdBitsGoWithAnOwnerThatCannotBeKept) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to prepare another user's writable file";
    }
    // Root's file, writable by everyone, replaced by "nobody": the new file
    // is nobody's, and must not carry root's set-user bit.
    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
    const fs::path path = dir_ / "shared.jpg";
    WriteText(path, "previous picture");
    // With both set-id bits on root's file, the expected outcome is 06666 without 06000, which is
    // 0666: the ordinary permission bits are still taken over although the owner is not.
    ASSERT_EQ(chmod(path.c_str(), 06666), 0);
    const TemporaryKind kind = GetParam();
    const int status = InChildAsNobody([&] {
        try {
            FileReplacement replacement(path.string(), kind);
            replacement.Commit(Bytes("new picture"));
        } catch (const Failure&) {
            return 4;
        }
        return 0;
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(ReadText(path), "new picture");
    EXPECT_EQ(StatOf(path).st_uid, kNobody);
    EXPECT_EQ(ModeOf(path), 0666u);
}

TEST_P(FileReplacementTest, AnotherUsersFileInAStickyDirectoryIsWrittenInPlace) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to prepare another user's writable file";
    }
    // As in /tmp: anyone may make files, but only the owner may rename over
    // one. The file stays root's, with its mode.
    ASSERT_EQ(chmod(dir_.c_str(), 01777), 0);
    const fs::path path = dir_ / "shared.jpg";
    WriteText(path, "previous picture");
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    const TemporaryKind kind = GetParam();
    const int status = InChildAsNobody([&] {
        try {
            FileReplacement replacement(path.string(), kind);
            // Asked before anything is written, so the choice must already have been made in the
            // constructor.
            if (!replacement.WritesInPlace()) {
                return 5;
            }
            replacement.Commit(Bytes("new picture"));
        } catch (const Failure&) {
            return 4;
        }
        return 0;
    });
    EXPECT_EQ(status, 0) << "3: no change of user, 4: refused, 5: not in place";
    EXPECT_EQ(ReadText(path), "new picture");
    // The owner is still root because the same file was written to; a new file made by the child
    // would belong to "nobody".
    EXPECT_EQ(StatOf(path).st_uid, 0u);
    EXPECT_EQ(ModeOf(path), 0666u);
    EXPECT_EQ(NamesIn(dir_), std::set<std::string>{"shared.jpg"});
}

TEST_P(FileReplacementTest, ASymbolicLinkIsFollowedAndStaysALink) {
    struct Case {
        std::string link;      // the name saved to
        std::string pointsTo;  // the link's own text
        std::string real;      // the file replaced
        const char* why;
    };
    // The scratch directory's path is known only at run time, so the text of the absolute link is
    // built here.
    const std::string abs = (dir_ / "abs" / "real.jpg").string();
    const Case cases[] = {
        {"link.jpg", "real.jpg", "real.jpg", "beside the link"},
        {"up/link.jpg", "../real.jpg", "real.jpg", "relative to the link's own directory"},
        {"absolute.jpg", abs, "abs/real.jpg", "an absolute link"},
        {"first.jpg", "second.jpg", "real.jpg", "a chain: first -> second -> real"},
    };
    fs::create_directories(dir_ / "up");
    fs::create_directories(dir_ / "abs");
    // The middle link of the chain has to exist before the loop, which makes only the link named
    // in each row.
    fs::create_symlink("real.jpg", dir_ / "second.jpg");
    for (const Case& c : cases) {
        const fs::path real = dir_ / c.real;
        // Several rows share real.jpg, so its content and mode are set anew each time. The link's
        // name in the new text also keeps one row's result from passing for another's.
        WriteText(real, "previous picture");
        ASSERT_EQ(chmod(real.c_str(), 0600), 0);
        if (!fs::is_symlink(dir_ / c.link)) {
            fs::create_symlink(c.pointsTo, dir_ / c.link);
        }
        const std::set<std::string> before = NamesIn(dir_);
        Replace(dir_ / c.link, "new picture " + c.link);
        EXPECT_TRUE(fs::is_symlink(dir_ / c.link)) << c.why;
        // Compares the link's own text, so a link that was removed and made again with another
        // path would not pass.
        EXPECT_EQ(fs::read_symlink(dir_ / c.link), c.pointsTo) << c.why;
        EXPECT_EQ(ReadText(real), "new picture " + c.link) << c.why;
        EXPECT_EQ(ModeOf(real), 0600u) << c.why;
        EXPECT_EQ(NamesIn(dir_), before) << c.why;
    }
}

TEST_P(FileReplacementTest, ALinkToAFileNotYetMadeMakesThatFile) {
    fs::create_symlink("later.jpg", dir_ / "link.jpg");
    // The target of the link does not exist, so the link must be followed even though there is
    // nothing to open at its end; saving to the link's own name would leave a regular file in its
    // place.
    Replace(dir_ / "link.jpg", "new picture");
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.jpg"));
    EXPECT_EQ(ReadText(dir_ / "later.jpg"), "new picture");
}

TEST_P(FileReplacementTest, WhatIsNotARegularFileIsRefusedAndKept) {
    struct Case {
        fs::path path;
        fs::file_type type;  // what is still there afterwards
        const char* reason;
    };
    std::vector<Case> cases;
    // Opening a FIFO to write would wait for a reader for ever.
    ASSERT_EQ(mkfifo((dir_ / "fifo.jpg").c_str(), 0644), 0);
    cases.push_back({dir_ / "fifo.jpg", fs::file_type::fifo, "Not a regular file"});
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (dir_ / "socket.jpg").string();
    // A socket address holds its path in a fixed array. The strict comparison leaves room for the
    // terminating zero that strcpy adds.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    // Binding is what makes the socket's entry in the directory; the descriptor stays open until
    // the checks are done.
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    cases.push_back({socketPath, fs::file_type::socket, "Not a regular file"});
    // A device of the test's own (the null device's numbers): never a
    // system one, which a broken replacement run as root would destroy.
    if (mknod((dir_ / "device.jpg").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        fs::create_symlink("device.jpg", dir_ / "to-device.jpg");
        cases.push_back({dir_ / "device.jpg", fs::file_type::character, "Not a regular file"});
        // The reason describes the device at the end of the link, while the type looked for
        // afterwards is the link's own, because the check uses symlink_status and does not follow.
        cases.push_back({dir_ / "to-device.jpg", fs::file_type::symlink, "Not a regular file"});
    }
    // The two links point at each other, so following them never ends at a file and the system
    // gives up with its own reason.
    fs::create_symlink("loop-b.jpg", dir_ / "loop-a.jpg");
    fs::create_symlink("loop-a.jpg", dir_ / "loop-b.jpg");
    cases.push_back(
        {dir_ / "loop-a.jpg", fs::file_type::symlink, "Too many levels of symbolic links"});
    const std::set<std::string> before = NamesIn(dir_);
    for (const Case& c : cases) {
        std::optional<PictureFailureKind> kind;
        // Each target is tried twice: first by construction alone, for the message and kind, then
        // through Replace for the system's reason. Both attempts must leave the entry as it was.
        EXPECT_EQ(CreateFailureOf(c.path, &kind), "Cannot create file " + c.path.string());
        EXPECT_EQ(kind, PictureFailureKind::FileCreate) << c.path;
        EXPECT_EQ(ReasonOf([&] { Replace(c.path, "new"); }), c.reason) << c.path;
        EXPECT_EQ(fs::symlink_status(c.path).type(), c.type) << c.path;
    }
    if (fs::exists(dir_ / "device.jpg")) {
        EXPECT_TRUE(fs::is_character_file(dir_ / "device.jpg"));
    }
    EXPECT_EQ(NamesIn(dir_), before);
    close(sock);
}

// A directory where no new file may be made, holding files that may still
// be written. Root makes files anywhere, so these cases run as an ordinary
// user (tests/run_unprivileged.sh).
class InPlaceTest : public FileReplacementTest {
  protected:
    void SetUp() override {
        FileReplacementTest::SetUp();
        // The skip returns from SetUp before closed_ is set, and gtest then does not run the
        // test's body, so the tests can rely on the directory being ready.
        if (geteuid() == 0) {
            GTEST_SKIP() << "root may make files in any directory";
        }
        closed_ = dir_ / "closed";
        fs::create_directory(closed_);
        WriteText(closed_ / "fractal.jpg", "previous picture");
        ASSERT_EQ(chmod((closed_ / "fractal.jpg").c_str(), 0640), 0);
        WriteText(closed_ / "locked.jpg", "previous picture");
        ASSERT_EQ(chmod((closed_ / "locked.jpg").c_str(), 0440), 0);
        // Has to come last: once the directory loses its write permission, the two files above
        // could no longer be made in it.
        ASSERT_EQ(chmod(closed_.c_str(), 0555), 0);
    }
    fs::path closed_;
};

TEST_P(InPlaceTest, AWritableFileIsWrittenInPlaceOnlyAtCommit) {
    const fs::path path = closed_ / "fractal.jpg";
    // The inode number tells writing in place from replacing: a new file renamed over the old one
    // would bring another inode, while the content and mode could look the same.
    const ino_t inode = StatOf(path).st_ino;
    FileReplacement replacement(path.string(), GetParam());
    EXPECT_TRUE(replacement.WritesInPlace());
    replacement.Write(Bytes("new "));
    EXPECT_EQ(ReadText(path), "previous picture") << "nothing is written before the commit";
    replacement.Commit(Bytes("pic"));
    EXPECT_EQ(ReadText(path), "new pic") << "truncated, then written";
    EXPECT_EQ(StatOf(path).st_ino, inode);
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_EQ(NamesIn(closed_), (std::set<std::string>{"fractal.jpg", "locked.jpg"}));
}

TEST_P(InPlaceTest, RewritingInPlaceChangesTheBytesHeld) {
    const fs::path path = closed_ / "fractal.jpg";
    FileReplacement replacement(path.string(), GetParam());
    ASSERT_TRUE(replacement.WritesInPlace());
    replacement.Write(Bytes("new ????"));
    // The four bytes go to offsets 4 to 7 and end exactly at the size of 8. Since the file itself
    // still shows the old picture, the change is made to the content held back for the commit.
    replacement.Rewrite(4, Bytes("film"));
    EXPECT_EQ(ReadText(path), "previous picture");
    replacement.Commit();
    EXPECT_EQ(ReadText(path), "new film");
}

TEST_P(InPlaceTest, AnAbandonedReplacementTouchesNothing) {
    const fs::path path = closed_ / "fractal.jpg";
    {
        FileReplacement replacement(path.string(), GetParam());
        replacement.Write(Bytes("half a picture"));
    }
    EXPECT_EQ(ReadText(path), "previous picture");
}

TEST_P(InPlaceTest, WhatThrowsJustBeforeWritingInPlaceLeavesTheFile) {
    const fs::path path = closed_ / "fractal.jpg";
    FileReplacement replacement(path.string(), GetParam());
    ASSERT_TRUE(replacement.WritesInPlace());
    EXPECT_THROW(
        replacement.Commit(Bytes("new picture"), [] { throw std::runtime_error("stopped"); }),
        std::runtime_error);
    EXPECT_EQ(ReadText(path), "previous picture");
}

TEST_P(InPlaceTest, AShortWriteInPlaceIsReported) {
    const fs::path path = closed_ / "fractal.jpg";
    FileReplacement replacement(path.string(), GetParam());
    // The limit is set after the constructor, so opening is not affected and the commit fails
    // while storing 25 bytes where 5 are allowed. The test asks only for the reported failure, not
    // for what the file holds afterwards.
    const ScopedFileSizeLimit limit(5);
    std::optional<PictureFailureKind> kind;
    EXPECT_EQ(FailureOf([&] { replacement.Commit(Bytes("a much longer new picture")); }, &kind),
              "Cannot write file " + path.string());
    EXPECT_EQ(kind, PictureFailureKind::FileWrite);
}

TEST_P(InPlaceTest, WhatCouldNotBeWrittenInPlaceIsStillRefused) {
    // Writing in place needs a file that exists and may be written. The first path lacks the one
    // and the second lacks the other, so both must be refused at construction, before a caller
    // produces any content.
    const fs::path cases[] = {
        closed_ / "new.jpg",     // a new file cannot be made here at all
        closed_ / "locked.jpg",  // read-only
    };
    for (const fs::path& path : cases) {
        std::optional<PictureFailureKind> kind;
        EXPECT_EQ(CreateFailureOf(path, &kind), "Cannot create file " + path.string());
        EXPECT_EQ(kind, PictureFailureKind::FileCreate) << path;
    }
    EXPECT_EQ(ReadText(closed_ / "locked.jpg"), "previous picture");
    EXPECT_EQ(NamesIn(closed_), (std::set<std::string>{"fractal.jpg", "locked.jpg"}));
}

// The status of a child that could not mount its file system.
constexpr int kCannotMount = 77;

// InChild with a small tmpfs of the test's own (`options` such as
// "size=1m,nr_inodes=2") mounted on `mountPoint`, in a mount namespace of
// the child so that nothing else sees it; kCannotMount when that fails.
template <typename Body>
int InChildWithFileSystem(const fs::path& mountPoint, const char* options, Body body) {
    fs::create_directory(mountPoint);
    return InChild([&] {
        // The order matters: the child first gets its own mount namespace, then makes all mounts
        // private so that nothing spreads back to the parent, and only then mounts. The file
        // system goes away with the child, so the body has to check the contents itself and report
        // by status.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("none", mountPoint.c_str(), "tmpfs", 0, options) != 0) {
            return kCannotMount;
        }
        return body();
    });
}

// A file system with no inode left.
TEST_P(FileReplacementTest, WithoutFreeInodesAnExistingFileIsWrittenInPlace) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a file system needs root";
    }
    const fs::path mountPoint = dir_ / "full";
    const TemporaryKind kind = GetParam();
    const int status = InChildWithFileSystem(mountPoint, "size=1m,nr_inodes=2", [&] {
        // Two inodes: the root directory and this file.
        const fs::path path = mountPoint / "fractal.jpg";
        WriteText(path, "previous picture");
        // Checks the setup before the test proper: the old file must have been stored and one more
        // file must be impossible. Otherwise a temporary could be made and writing in place would
        // not be tried.
        if (ReadText(path) != "previous picture" ||
            open((mountPoint / "other").c_str(), O_WRONLY | O_CREAT, 0644) >= 0) {
            return 3;  // the file system was not full as meant
        }
        try {
            FileReplacement replacement(path.string(), kind);
            replacement.Write(Bytes("new "));
            if (!replacement.WritesInPlace() || ReadText(path) != "previous picture") {
                return 4;
            }
            replacement.Commit(Bytes("picture"));
        } catch (const Failure&) {
            return 5;
        }
        if (ReadText(path) != "new picture") {
            return 6;
        }
        // A new name still cannot be made.
        try {
            // The constructor is expected to throw, so the return below it is the failing path. A
            // name that does not exist offers no file to write in place.
            FileReplacement replacement((mountPoint / "new.jpg").string(), kind);
            return 7;
        } catch (const FileFailure& failure) {
            return PictureKindOf(failure) == PictureFailureKind::FileCreate &&
                           failure.reason() == "No space left on device"
                       ? 0
                       : 8;
        }
    });
    if (status == kCannotMount) {
        GTEST_SKIP() << "no mount namespace here";
    }
    EXPECT_EQ(status, 0) << "3: not full, 4: not in place or written early, 5: refused, "
                            "6: wrong content, 7: new file made, 8: wrong failure";
}

// No inode left and 64 KiB of space, of which the old file holds 30000
// bytes: in place, a new content the disk cannot hold must be refused
// before the first byte of the old one is lost.
TEST_P(FileReplacementTest, InPlaceANewContentWithoutRoomLeavesTheOldFile) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a file system needs root";
    }
    const struct {
        size_t bytes;
        bool fits;
        const char* why;
    } cases[] = {
        {200000, false, "more than the whole file system"},
        {40000, true, "longer than the old file, and there is room"},
        {100, true, "shorter: the rest of the old file is cut off"},
    };
    const fs::path mountPoint = dir_ / "small";
    const TemporaryKind kind = GetParam();
    const int status = InChildWithFileSystem(mountPoint, "size=64k,nr_inodes=2", [&] {
        const fs::path path = mountPoint / "poster.ppm";
        const std::string old(30000, 'o');
        WriteText(path, old);
        int row = 0;
        for (const auto& c : cases) {
            // The tens of the status name the row and the units the fault, so 23 means the second
            // row with the wrong failure.
            row += 10;
            // Gives the rows the letters b, c and d, none of them the old file's o, so bytes left
            // from an earlier content cannot pass for new ones.
            const std::string content(c.bytes, static_cast<char>('a' + row / 10));
            std::optional<PictureFailureKind> failed;
            std::string reason;
            try {
                FileReplacement replacement(path.string(), kind);
                if (!replacement.WritesInPlace()) {
                    return row + 1;
                }
                replacement.Write(Bytes(content));
                replacement.Commit();
            } catch (const FileFailure& failure) {
                failed = failure.pictureKind();
                reason = failure.reason();
            }
            // A row that fits must end without a reason, and one that does not fit must end with
            // one. The two values are equal when all is well, so a difference means a wrong
            // refusal or a wrong success.
            if (c.fits != reason.empty()) {
                return row + 2;
            }
            if (!c.fits &&
                (failed != PictureFailureKind::FileWrite || reason != "No space left on device")) {
                return row + 3;
            }
            if (ReadText(path) != (c.fits ? content : old)) {
                return row + 4;
            }
        }
        return 0;
    });
    if (status == kCannotMount) {
        GTEST_SKIP() << "no mount namespace here";
    }
    EXPECT_EQ(status, 0) << "row (tens) " << status / 10 << ": 1 not in place, 2 refused or "
                         << "not refused, 3 wrong failure, 4 wrong content afterwards";
}

// gtest appends this to each test's name in place of a bare index, so a failure shows which kind
// of temporary it concerns.
std::string KindName(const ::testing::TestParamInfo<TemporaryKind>& info) {
    return info.param == TemporaryKind::Unnamed ? "Unnamed" : "Named";
}

INSTANTIATE_TEST_SUITE_P(Temporaries, FileReplacementTest,
                         ::testing::Values(TemporaryKind::Unnamed, TemporaryKind::Named), KindName);
// The derived fixture needs its own instantiation: gtest ties parameters to a suite's name, and
// the tests written for the base class are not repeated for this one.
INSTANTIATE_TEST_SUITE_P(Temporaries, InPlaceTest,
                         ::testing::Values(TemporaryKind::Unnamed, TemporaryKind::Named), KindName);

class UnnamedTemporaryTest : public ScratchDirTest {
  protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        // Probes the scratch directory itself, because support depends on the file system that
        // holds it and not on the system as a whole.
        if (!HasUnnamedFiles(dir_)) {
            GTEST_SKIP() << "this file system has no unnamed files";
        }
    }
};

TEST_F(UnnamedTemporaryTest, NothingShowsInTheDirectoryBeforeTheCommit) {
    WriteText(dir_ / "poster.ppm", "previous picture");
    FileReplacement replacement((dir_ / "poster.ppm").string());
    replacement.Write(std::vector<uint8_t>(100000, 'x'));
    // Looked at while the replacement is open and holds 100000 bytes, so a temporary with a name
    // would be seen here.
    EXPECT_EQ(NamesIn(dir_), std::set<std::string>{"poster.ppm"});
    replacement.Commit();
    EXPECT_EQ(fs::file_size(dir_ / "poster.ppm"), 100000u);
}

TEST_F(UnnamedTemporaryTest, AKilledWriterLeavesNothingBehind) {
    for (const bool existing : {true, false}) {
        const fs::path path = dir_ / (existing ? "old.ppm" : "new.ppm");
        if (existing) {
            WriteText(path, "previous picture");
        }
        const std::set<std::string> before = NamesIn(dir_);
        for (const int signal : {SIGKILL, SIGTERM, SIGINT}) {
            const int status = InChild([&] {
                FileReplacement replacement(path.string());
                replacement.Write(std::vector<uint8_t>(1 << 20, 'x'));
                // A forked child inherits the parent's signal dispositions, so the default is
                // restored to make SIGTERM and SIGINT end it. For SIGKILL the call fails without
                // effect, as its action cannot be changed.
                std::signal(signal, SIG_DFL);
                // The signal ends the child before the replacement's destructor can run, so no
                // code of the class has a chance to remove anything. Going on to the return would
                // give status 0, which the check in the parent rejects.
                raise(signal);
                return 0;
            });
            EXPECT_EQ(status, 128 + signal);
            EXPECT_EQ(NamesIn(dir_), before) << strsignal(signal);
            if (existing) {
                EXPECT_EQ(ReadText(path), "previous picture") << strsignal(signal);
            }
        }
    }
}

TEST(FileSizeLimit, IsAFailedWriteOnceReported) {
    const std::string path = ::testing::TempDir() + "size-limit-" + std::to_string(getpid());
    // Runs in a child because both the size limit and the handling of its signal apply to the
    // whole process and would carry over into later tests. By default, exceeding the limit ends
    // the process with SIGXFSZ, which would show as a status above 128.
    const int status = InChild([&] {
        ReportFileSizeLimitAsWriteFailure();
        rlimit capped{};
        // Reads the present limits first, so that only the soft one is lowered and the hard one is
        // handed back unchanged.
        getrlimit(RLIMIT_FSIZE, &capped);
        capped.rlim_cur = 100;
        setrlimit(RLIMIT_FSIZE, &capped);
        try {
            ReplaceFileContents(path, std::vector<uint8_t>(1000, 'x'));
        } catch (const Failure& failure) {
            return PictureKindOf(failure) == PictureFailureKind::FileWrite ? 0 : 4;
        }
        return 3;
    });
    EXPECT_EQ(status, 0) << "a signal ended the writer, or the write did not fail";
    // The name did not exist before, so the failed write must not leave a partial file under it.
    EXPECT_FALSE(fs::exists(path));
}

TEST(WholeBuffer, WritesExactlyTheBytes) {
    const fs::path path = ::testing::TempDir() + "whole-" + std::to_string(getpid()) + ".ppm";
    std::vector<uint8_t> bytes(1 << 20);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The first term repeats every 256 bytes, and the second adds 1 for every further 2048:
        // bytes 0 and 256 are both 0, but byte 2048 is 1. Blocks of the buffer that were swapped,
        // lost or written twice would therefore show up.
        bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 11));
    }
    ReplaceFileContents(path.string(), bytes);
    EXPECT_EQ(ReadBytes(path), bytes);
    // The file lies in the common temporary directory and not in a scratch directory, so the test
    // removes it itself.
    fs::remove(path);
}

}  // namespace
}  // namespace fractal
