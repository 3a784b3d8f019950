// SPDX-License-Identifier: GPL-3.0-or-later
// Saving what the picture shows, as a user does it.
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>

#include "imagefile/grid_picture.h"
#include "imagefile/jpeg_encoder.h"
#include "tests/imagefile/jpeg_decode.h"
#include "tests/ui/window_fixture.h"

namespace fractal::ui::testing {
namespace {

// Runs each test with a temporary directory as the working directory, so that relative names typed
// into Edit5 land there. The directory is entered before the window is built and left after the
// window is torn down, so the window never sees another one. Leaving it in TearDown also comes
// before scratch_ is destroyed, which removes the directory.
class SaveTest : public WindowTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(scratch_.isValid());
        previous_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(scratch_.path()));
        WindowTest::SetUp();
    }
    void TearDown() override {
        WindowTest::TearDown();
        QDir::setCurrent(previous_);
    }

    // A file that cannot be opened gives the same empty vector as an empty file, so a test that
    // compares two results must also check that one of them holds something.
    static std::vector<uint8_t> Bytes(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        const QByteArray all = file.readAll();
        return {all.begin(), all.end()};
    }

    static void WriteText(const QString& path, const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Hidden entries and directories are listed as well, so a leftover temporary file or a file
    // named just ".jpg" shows up in the comparison.
    QStringList FilesHere() const {
        return QDir(scratch_.path())
            .entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
    }

    // The boxes are emptied just before the click, so afterwards they hold only what the save
    // itself put up.
    void Save(const QString& name) {
        Retype(form->Edit5, name);
        boxes.clear();
        Click(form->Button1);
    }

    QTemporaryDir scratch_;
    QString previous_;
};

TEST_F(SaveTest, SavesTheRenderedPictureUnderTheTypedName) {
    Click(form->Button2);
    const QImage shown = form->Image1->Picture();
    const QString elapsed = form->Label10->text();
    Save("fractal");
    EXPECT_TRUE(boxes.empty());
    const auto decoded = jpeg_readback::DecodeJpeg(Bytes("fractal.jpg"));
    // Width, height and error are checked with ASSERT because the loop below reads every pixel of
    // the decoded picture.
    ASSERT_TRUE(decoded.error.empty()) << decoded.error;
    ASSERT_EQ(decoded.width, 300);
    ASSERT_EQ(decoded.height, 300);
    EXPECT_EQ(decoded.components, 3);
    // Within JPEG loss, channel for channel: swapped red and blue would be
    // far off, since the start factors give red ten times blue.
    double error = 0;
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 300; ++x) {
            const uint8_t* p = decoded.Pixel(x, y);
            const QRgb s = shown.pixel(x, y);
            error +=
                std::abs(p[0] - qRed(s)) + std::abs(p[1] - qGreen(s)) + std::abs(p[2] - qBlue(s));
        }
    }
    // The sum is spread over 300 x 300 x 3 = 270 000 channel values, so the mean stays below 6
    // only while the whole sum is under 1 620 000.
    EXPECT_LT(error / (300.0 * 300.0 * 3.0), 6.0);
    // Byte for byte what fractal-render writes for the same request.
    const PixelGrid grid = RenderSweep(StartRequest(FractalKind::Mandelbrot));
    // The grid is computed afresh and encoded without the window, so this also fails if the window
    // saved a scaled or converted copy of its picture.
    EXPECT_EQ(Bytes("fractal.jpg"), EncodeJpeg(RgbPictureFromGrid(grid)));
    // Nothing on screen changed.
    EXPECT_EQ(form->Image1->Picture(), shown);
    EXPECT_EQ(form->Label10->text(), elapsed);
    EXPECT_EQ(form->Edit5->text(), "fractal");
}

TEST_F(SaveTest, TwoSavesOfOnePictureAreByteIdentical) {
    Click(form->Button3);
    Save("a");
    Save("b");
    const auto a = Bytes("a.jpg");
    // Without this check, two saves that both wrote nothing would compare equal as empty vectors.
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, Bytes("b.jpg"));
}

// Every case either creates a file or shows a box, and the empty member of the pair tells which.
// All of them save the same rendered picture, so only the name differs.
TEST_F(SaveTest, NameRules) {
    ASSERT_TRUE(QDir(scratch_.path()).mkdir("sub"));
    // Makes the case "dir" fail: with the extension added, its target is an existing directory.
    ASSERT_TRUE(QDir(scratch_.path()).mkdir("dir.jpg"));
    Click(form->Button2);
    struct Case {
        QString typed;
        QString file;     // created, relative to the working directory
        QString message;  // or this box
        const char* why;
    };
    const Case cases[] = {
        {"   ", "   .jpg", "", "blanks are a name"},
        {"x.jpg", "x.jpg.jpg", "", "the extension is always added"},
        {"sub/pic", "sub/pic.jpg", "", "a directory part is used as given"},
        {scratch_.filePath("abs"), scratch_.filePath("abs.jpg"), "", "an absolute name"},
        {"Фрактал", "Фрактал.jpg", "", "Cyrillic name"},
        {"missing/pic", "", "Cannot create file missing/pic.jpg.", "no such directory"},
        {"dir", "", "Cannot create file dir.jpg.", "a directory of that name"},
    };
    for (const Case& c : cases) {
        Save(c.typed);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(boxes.empty()) << c.why;
            EXPECT_TRUE(QFileInfo(c.file).isFile()) << c.why;
            EXPECT_EQ(jpeg_readback::DecodeJpeg(Bytes(c.file)).width, 300) << c.why;
        } else {
            ASSERT_EQ(boxes.size(), 1u) << c.why;
            EXPECT_EQ(boxes[0].message.kind, BoxKind::Error) << c.why;
            EXPECT_EQ(boxes[0].message.text, c.message) << c.why;
        }
    }
    // The refused saves must leave the disk as it was: the directory is not replaced, and the
    // missing one is not created on the way.
    EXPECT_TRUE(QFileInfo("dir.jpg").isDir());
    EXPECT_FALSE(QFileInfo("missing").exists());
}

TEST_F(SaveTest, ReadOnlyFileIsNotReplaced) {
    // The superuser is not held back by the file mode, so the refusal this test expects would not
    // happen.
    if (geteuid() == 0) {
        GTEST_SKIP() << "root may write to read-only files";
    }
    WriteText("locked.jpg", "old");
    // Only the file is read-only while the directory stays writable. Renaming another file over
    // this one would therefore succeed, so the refusal has to come from the file's own mode.
    ASSERT_EQ(chmod("locked.jpg", 0444), 0);
    Click(form->Button2);
    Save("locked");
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"Cannot create file locked.jpg."});
    EXPECT_EQ(Bytes("locked.jpg"), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

TEST_F(SaveTest, ExistingFileIsReplacedWithoutAQuestion) {
    WriteText("fractal.jpg", "an older picture");
    Click(form->Button2);
    Save("fractal");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(jpeg_readback::DecodeJpeg(Bytes("fractal.jpg")).width, 300);
    EXPECT_EQ(FilesHere(), QStringList{"fractal.jpg"}) << "no temporary file is left";
}

TEST_F(SaveTest, EmptyNameAsksForOne) {
    Click(form->Button2);
    Save("");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].message.kind, BoxKind::Information);
    EXPECT_EQ(boxes[0].message.caption, "Information");
    EXPECT_EQ(boxes[0].message.text, "Укажите имя файла");
    // Since the extension is always added, an empty name taken literally would create ".jpg".
    // FilesHere lists hidden files and would show it.
    EXPECT_TRUE(FilesHere().isEmpty());
}

TEST_F(SaveTest, NoPictureSavesNothingAndSaysSo) {
    WriteText("fractal.jpg", "the user's earlier picture");
    const auto earlier = Bytes("fractal.jpg");
    // Before any render, and after a size change emptied the picture.
    for (int round = 0; round < 2; ++round) {
        Save("fractal");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].message.kind, BoxKind::Information);
        EXPECT_EQ(boxes[0].message.text, "Нет рисунка для сохранения");
        EXPECT_EQ(Bytes("fractal.jpg"), earlier);
        EXPECT_FALSE(form->Image1->HasPicture());
        // Prepares the second round: the render gives the window a picture, and typing another
        // size takes it away again. Save must then refuse just as it did before the first render.
        Click(form->Button2);
        form->ComboBox2->lineEdit()->selectAll();
        QTest::keyClicks(form->ComboBox2->lineEdit(), "200");
    }
    EXPECT_EQ(FilesHere(), QStringList{"fractal.jpg"});
}

TEST_F(SaveTest, SavesThePreviewTheUserSees) {
    Click(form->Button2);
    // The drag spans 50 x 50 pixels, which the preview stretches to 300 x 300, a factor of 6.
    QTest::mousePress(form->Image1, Qt::LeftButton, Qt::NoModifier, {100, 100});
    QTest::mouseMove(form->Image1, {150, 150});
    QTest::mouseRelease(form->Image1, Qt::LeftButton, Qt::NoModifier, {150, 150});
    const QImage preview = form->Image1->Picture();
    Save("preview");
    const auto decoded = jpeg_readback::DecodeJpeg(Bytes("preview.jpg"));
    ASSERT_EQ(decoded.width, 300);
    // The preview enlarges 50 x 50 pixels six times: compare one block's middle.
    const uint8_t* p = decoded.Pixel(153, 153);
    const QRgb s = preview.pixel(153, 153);
    EXPECT_NEAR(p[0], qRed(s), 24);
    EXPECT_NEAR(p[1], qGreen(s), 24);
    EXPECT_NEAR(p[2], qBlue(s), 24);
}

// Heap bytes in use, as the C library counts them.
size_t HeapInUse() {
    return mallinfo2().uordblks;
}

TEST_F(SaveTest, HundredRendersAndSavesLeaveMemoryFlat) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps its own books; its leak check runs instead";
#endif
    const auto renderAndSave = [this](int times) {
        for (int i = 0; i < times; ++i) {
            // Alternates two kinds, so that the kept state is replaced by a different render each
            // time and not merely reused.
            Click(i % 2 == 0 ? form->Button2 : form->Button4);
            Save("round");
        }
    };
    // The first rounds let caches and other one-time allocations settle, so they do not count as
    // growth.
    renderAndSave(5);
    const size_t settled = HeapInUse();
    renderAndSave(100);
    // The margin of 1 000 000 bytes allows 10 000 bytes a round, while one lost picture a round
    // would add 36 000 000. The unsigned difference in the message is computed only on failure,
    // when after is the larger, so it cannot wrap.
    const size_t after = HeapInUse();
    // One 300 x 300 picture is 360 000 bytes; a leak per round would add
    // far more than this margin over a hundred rounds.
    EXPECT_LT(after, settled + 1'000'000) << "grew by " << (after - settled) << " bytes";
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace fractal::ui::testing
