// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefile/replace_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/failure.h"
#include "tests/imagefile/scratch_dir.h"

namespace fractal::jpeg_readback {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

class FileReplacementTest : public ScratchDirTest {};

TEST_F(FileReplacementTest, PiecesBecomeTheWholeContentOnlyAtCommit) {
    const fs::path path = dir_ / "poster.ppm";
    WriteText(path, "previous picture, longer than the new one");
    FileReplacement replacement(path.string());
    replacement.Write(Bytes("P6\n2 1\n255\n"));
    replacement.Write({});
    replacement.Write(Bytes("abc"));
    replacement.Write(Bytes("def"));
    EXPECT_EQ(ReadText(path), "previous picture, longer than the new one")
        << "the target changes only at commit";
    replacement.Commit();
    EXPECT_EQ(ReadText(path), "P6\n2 1\n255\nabcdef");
    EXPECT_EQ(NamesIn(dir_), std::set<std::string>{"poster.ppm"});
}

TEST_F(FileReplacementTest, CommitWithoutBytesLeavesAnEmptyFile) {
    const fs::path path = dir_ / "empty.ppm";
    WriteText(path, "previous picture");
    FileReplacement replacement(path.string());
    replacement.Commit();
    EXPECT_TRUE(fs::is_regular_file(path));
    EXPECT_EQ(fs::file_size(path), 0u);
}

TEST_F(FileReplacementTest, AnUncommittedReplacementChangesNothing) {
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
        const fs::path base = dir_ / ("case" + std::to_string(&c - cases));
        fs::create_directory(base);
        const fs::path path = base / "poster.ppm";
        if (c.existing) {
            WriteText(path, "previous picture");
        }
        const std::set<std::string> before = NamesIn(base);
        {
            FileReplacement replacement(path.string());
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

TEST_F(FileReplacementTest, AShortWriteAbandonsAndLeavesTheOldFile) {
    const fs::path path = dir_ / "poster.ppm";
    WriteText(path, "previous picture");
    FileReplacement replacement(path.string());
    replacement.Write(std::vector<uint8_t>(150, 'a'));
    FailureKind kind{};
    std::string message;
    {
        const ScopedFileSizeLimit limit(200);
        message = FailureOf([&] { replacement.Write(std::vector<uint8_t>(100, 'b')); }, &kind);
    }
    EXPECT_EQ(message, "Cannot write file " + path.string());
    EXPECT_EQ(kind, FailureKind::FileWrite);
    EXPECT_EQ(NamesIn(dir_), std::set<std::string>{"poster.ppm"}) << "no temporary left";
    // Once failed, the replacement cannot be completed by later calls.
    EXPECT_EQ(FailureOf([&] { replacement.Write(Bytes("more")); }),
              "Cannot write file " + path.string());
    EXPECT_EQ(FailureOf([&] { replacement.Commit(); }), "Cannot write file " + path.string());
    EXPECT_EQ(ReadText(path), "previous picture");
}

TEST_F(FileReplacementTest, TheWholeBufferFormWritesExactlyTheBytes) {
    const fs::path path = dir_ / "poster.ppm";
    std::vector<uint8_t> bytes(1 << 20);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 11));
    }
    ReplaceFileContents(path.string(), bytes);
    EXPECT_EQ(ReadBytes(path), bytes);
    EXPECT_EQ(NamesIn(dir_), std::set<std::string>{"poster.ppm"});
}

}  // namespace
}  // namespace fractal::jpeg_readback
