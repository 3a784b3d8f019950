// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefile/jpeg_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <optional>
#include <set>

#include "engine/failure.h"
#include "imagefile/grid_picture.h"
#include "imagefile/jpeg_encoder.h"
#include "imagefile/picture_failures.h"
#include "tests/imagefile/jpeg_decode.h"
#include "tests/imagefile/scratch_dir.h"
#include "tests/imagefile/test_pictures.h"

namespace fractal::jpeg_readback {
namespace {

namespace fs = std::filesystem;

// Saves pictures through WriteJpegFile into a scratch directory and checks what is then on disk:
// the bytes, the set of names, and the failure raised when a save cannot succeed. Expected bytes
// come from calling EncodeJpeg on the same picture, so the tests rely on equal input encoding to
// equal output. The failure tests put something at the target first, record it, run the save
// inside FailureOf, and then compare message, kind, old contents and directory listing. A save is
// thus held to replacing the target completely or leaving it as it was.
class JpegFile : public ScratchDirTest {
  protected:
    const RgbPicture picture_ = RgbPictureFromGrid(StartGrid(60, 40));
};

TEST_F(JpegFile, WritesTheEncodedPictureUnderTheNameAsGiven) {
    // Blanks at either end and a doubled ending must survive: a save that trimmed the name or
    // added its own ending would put the file elsewhere, and both the read below and the final
    // listing would fail.
    const std::string names[] = {"fractal.jpg", "x.jpg.jpg", "  .jpg", " a b .jpg"};
    for (const std::string& name : names) {
        const fs::path path = dir_ / name;
        WriteJpegFile(path.string(), picture_);
        EXPECT_EQ(ReadBytes(path), EncodeJpeg(picture_)) << '"' << name << '"';
        EXPECT_EQ(DecodeJpeg(ReadBytes(path)).width, 60) << '"' << name << '"';
    }
    // Nothing but the pictures: no temporary is left behind.
    EXPECT_EQ(NamesIn(dir_), std::set<std::string>(std::begin(names), std::end(names)));
}

TEST_F(JpegFile, TwoSavesOfOnePictureAreByteIdentical) {
    WriteJpegFile((dir_ / "a.jpg").string(), picture_);
    WriteJpegFile((dir_ / "b.jpg").string(), picture_);
    EXPECT_EQ(ReadBytes(dir_ / "a.jpg"), ReadBytes(dir_ / "b.jpg"));
}

TEST_F(JpegFile, ReplacesAnExistingFileWithoutAsking) {
    const fs::path path = dir_ / "fractal.jpg";
    // The old file has 100000 bytes, far more than the 7200 samples of a 60 x 40 picture, so a
    // save that overwrote the start without dropping the rest would leave a tail of 'x' and fail
    // the comparison.
    WriteText(path, std::string(100000, 'x'));
    WriteJpegFile(path.string(), picture_);
    EXPECT_EQ(ReadBytes(path), EncodeJpeg(picture_));
}

TEST_F(JpegFile, PictureWithoutPixelsGivesAnEmptyFile) {
    const fs::path path = dir_ / "empty.jpg";
    WriteText(path, "previous picture");
    // A picture without pixels is not a failure here: the save must go through and leave zero
    // bytes, and the old text must not survive it.
    WriteJpegFile(path.string(), RgbPicture{});
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 0u);
}

TEST_F(JpegFile, FileThatCannotBeCreatedIsReportedAndNothingChanges) {
    struct Case {
        std::string name;
        void (*prepare)(const fs::path& dir);
        bool rootCanWrite;  // root passes permission checks
        const char* why;
    };
    const Case cases[] = {
        {"missing/fractal.jpg", [](const fs::path&) {}, false, "missing directory"},
        {"taken.jpg", [](const fs::path& d) { fs::create_directory(d / "taken.jpg"); }, false,
         "a directory of that name"},
        {"locked.jpg",
         [](const fs::path& d) {
             WriteText(d / "locked.jpg", "previous picture");
             fs::permissions(d / "locked.jpg", fs::perms::owner_read);
         },
         true, "a read-only existing file"},
        {"closed/fractal.jpg",
         [](const fs::path& d) {
             fs::create_directory(d / "closed");
             // Read and search permission stay, so NamesIn can still list the directory and the
             // test can look inside it; only creating an entry is denied.
             fs::permissions(d / "closed", fs::perms::owner_read | fs::perms::owner_exec);
         },
         true, "a directory without write access"},
    };
    for (const Case& c : cases) {
        if (c.rootCanWrite && geteuid() == 0) {
            continue;  // root may write anyway: the case cannot arise
        }
        // The address difference is the index of the case in the array, giving case0 to case3. It
        // needs c to be a reference into cases; a copy would make the subtraction meaningless.
        const fs::path base = dir_ / ("case" + std::to_string(&c - cases));
        fs::create_directory(base);
        c.prepare(base);
        // Taken after prepare, so whatever the case itself put there counts as the state to keep.
        const std::set<std::string> before = NamesIn(base);
        const std::vector<uint8_t> old =
            fs::is_regular_file(base / c.name) ? ReadBytes(base / c.name) : std::vector<uint8_t>{};
        const std::string name = (base / c.name).string();
        // Declared anew in each round, so a kind left from the case before cannot satisfy the
        // check.
        std::optional<PictureFailureKind> kind;
        EXPECT_EQ(FailureOf([&] { WriteJpegFile(name, picture_); }, &kind),
                  "Cannot create file " + name)
            << c.why;
        EXPECT_EQ(kind, PictureFailureKind::FileCreate) << c.why;
        EXPECT_EQ(NamesIn(base), before) << c.why << ": no temporary, no new file";
        // Only the read-only file has contents to compare; the other cases have a directory or
        // nothing under that name.
        if (fs::is_regular_file(base / c.name)) {
            EXPECT_EQ(ReadBytes(base / c.name), old) << c.why;
        }
    }
}

TEST_F(JpegFile, ShortWriteIsAFailureAndKeepsTheOldFile) {
    const fs::path path = dir_ / "fractal.jpg";
    WriteText(path, "previous picture");
    // A file size limit below the stream's size makes the write stop short,
    // as a full disk would.
    ASSERT_GT(EncodeJpeg(picture_).size(), 200u);
    std::optional<PictureFailureKind> kind;
    std::string message;
    {
        // The limit lasts only to the end of this block, so the checks and their output run
        // without it. The message is declared outside for that reason.
        const ScopedFileSizeLimit limit(200);
        message = FailureOf([&] { WriteJpegFile(path.string(), picture_); }, &kind);
    }
    EXPECT_EQ(message, "Cannot write file " + path.string());
    EXPECT_EQ(kind, PictureFailureKind::FileWrite);
    EXPECT_EQ(ReadText(path), "previous picture");
    EXPECT_EQ(NamesIn(dir_), std::set<std::string>{"fractal.jpg"});
}

TEST_F(JpegFile, EncoderFailureLeavesTheOldFileByteForByte) {
    const fs::path path = dir_ / "fractal.jpg";
    WriteJpegFile(path.string(), picture_);
    const std::vector<uint8_t> old = ReadBytes(path);
    // One column more than the 65500 a JPEG side may have, so the failure comes from the encoder
    // and not from the file system.
    const RgbPicture tooWide = SolidPicture(65501, 1, 0, 0, 0);
    std::optional<PictureFailureKind> kind;
    const std::string message = FailureOf([&] { WriteJpegFile(path.string(), tooWide); }, &kind);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test;
    // the number after # is left open.
    EXPECT_EQ(message.rfind("JPEG error #", 0), 0u) << message;
    EXPECT_EQ(kind, PictureFailureKind::Jpeg);
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(NamesIn(dir_), std::set<std::string>{"fractal.jpg"});
}

}  // namespace
}  // namespace fractal::jpeg_readback
