// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/imagefile/scratch_dir.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>

namespace fractal::jpeg_readback {

namespace fs = std::filesystem;

// Ignoring the signal comes first, so no write can meet the cap while SIGXFSZ still kills the
// process. Only the soft limit is lowered; the hard limit stays, which lets the destructor raise
// the soft one again without privileges.
ScopedFileSizeLimit::ScopedFileSizeLimit(uint64_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &original_), 0);
    rlimit capped = original_;
    capped.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &capped), 0);
}

// Undoes the constructor in reverse: the cap goes before the old signal handler returns.
ScopedFileSizeLimit::~ScopedFileSizeLimit() {
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &original_), 0);
    std::signal(SIGXFSZ, previousHandler_);
}

void ScratchDirTest::SetUp() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Parameterised tests have slashes in their names.
    std::string name =
        std::string(test->test_suite_name()) + "-" + std::to_string(getpid()) + "-" + test->name();
    // A slash left in the name would split it into nested directories.
    std::replace(name.begin(), name.end(), '/', '_');
    dir_ = fs::path(::testing::TempDir()) / name;
    fs::remove_all(dir_);
    fs::create_directories(dir_);
}

void ScratchDirTest::TearDown() {
    // Permissions taken away by a test would stop the clean-up.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    // fs::permissions follows symlinks, so a link would change its target, or throw if it dangles.
    EachEntry(dir_, [](const fs::path& path) {
        if (!fs::is_symlink(path)) {
            fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
        }
    });
    fs::remove_all(dir_);
}

}  // namespace fractal::jpeg_readback
