// SPDX-License-Identifier: GPL-3.0-or-later
// The raster operations on small bitmaps: the focus outline, the stretched
// copy, the grid's bitmap and the copies of pixels they rely on.
#include <gtest/gtest.h>

#include <QImage>
#include <random>

#include "engine/failure.h"
#include "ui/raster/bitmap_rgb.h"
#include "ui/raster/focus_outline.h"
#include "ui/raster/grid_image.h"
#include "ui/raster/pixel_copy.h"
#include "ui/raster/stretch_copy.h"

namespace fractal::ui {
namespace {

QImage Noise(int w, int h, unsigned seed) {
    QImage image(w, h, QImage::Format_RGB32);
    std::mt19937 random(seed);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            image.setPixel(x, y, 0xFF000000u | (random() & 0xFFFFFFu));
        }
    }
    return image;
}

int ChangedPixels(const QImage& a, const QImage& b) {
    int changed = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            changed += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        }
    }
    return changed;
}

TEST(FocusOutline, DrawingTwiceRestoresEveryPixel) {
    const QImage original = Noise(40, 30, 7);
    const TRect rects[] = {
        {5, 5, 20, 15},      // ordinary
        {20, 15, 5, 5},      // corners swapped: dragged up and left
        {3, 3, 4, 20},       // one pixel wide
        {3, 8, 30, 9},       // one pixel high
        {-10, -10, 60, 50},  // beyond every edge
        {35, 25, 90, 90},    // partly outside
        {6, 6, 6, 6},        // empty
    };
    for (const TRect& r : rects) {
        QImage image = original;
        DrawFocusOutline(image, r);
        DrawFocusOutline(image, r);
        EXPECT_EQ(image, original) << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
    }
}

TEST(FocusOutline, DottedBorderOfInvertedPixels) {
    QImage image(12, 12, QImage::Format_RGB32);
    image.fill(qRgb(10, 20, 30));
    const QImage original = image;
    DrawFocusOutline(image, {1, 1, 11, 11});  // border pixels 1..10 on each side
    // 36 border pixels, every other one inverted.
    EXPECT_EQ(ChangedPixels(image, original), 18);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            const bool border =
                (x == 1 || x == 10 || y == 1 || y == 10) && x >= 1 && x <= 10 && y >= 1 && y <= 10;
            if (image.pixel(x, y) != original.pixel(x, y)) {
                EXPECT_TRUE(border) << x << "," << y;
                EXPECT_EQ(image.pixel(x, y), qRgb(245, 235, 225));
            }
        }
    }
    QImage empty = original;
    DrawFocusOutline(empty, {4, 4, 4, 9});
    EXPECT_EQ(empty, original) << "an empty rectangle draws nothing";
}

TEST(StretchCopy, ScalesEachAxisByNearestPixel) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 0));
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 255, 0));
    image.setPixel(0, 1, qRgb(0, 0, 255));
    image.setPixel(1, 1, qRgb(255, 255, 255));
    StretchCopy(image, {0, 0, 2, 2}, {0, 0, 4, 4});
    const QRgb expected[4][4] = {
        {qRgb(255, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 255, 0)},
        {qRgb(255, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 255, 0)},
        {qRgb(0, 0, 255), qRgb(0, 0, 255), qRgb(255, 255, 255), qRgb(255, 255, 255)},
        {qRgb(0, 0, 255), qRgb(0, 0, 255), qRgb(255, 255, 255), qRgb(255, 255, 255)},
    };
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(image.pixel(x, y), expected[y][x]) << x << "," << y;
        }
    }
}

TEST(StretchCopy, NegativeExtentsMirror) {
    const QImage original = Noise(6, 6, 3);
    QImage both = original;
    // From (6, 6) back by 6 on each axis: the whole picture turned around.
    StretchCopy(both, {6, 6, 0, 0}, {0, 0, 6, 6});
    QImage horizontal = original;
    StretchCopy(horizontal, {6, 0, 0, 6}, {0, 0, 6, 6});
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(both.pixel(x, y), original.pixel(5 - x, 5 - y));
            EXPECT_EQ(horizontal.pixel(x, y), original.pixel(5 - x, y));
        }
    }
}

TEST(StretchCopy, EmptySourceCopiesNothingAndOutsideReadsBlack) {
    const QImage original = Noise(8, 8, 5);
    QImage clicked = original;
    StretchCopy(clicked, {3, 3, 3, 3}, {0, 0, 8, 8});
    EXPECT_EQ(clicked, original);
    QImage beyond = original;
    StretchCopy(beyond, {4, 4, 12, 12}, {0, 0, 8, 8});  // half of it lies outside
    EXPECT_EQ(beyond.pixel(0, 0), original.pixel(4, 4));
    EXPECT_EQ(beyond.pixel(7, 7), qRgb(0, 0, 0));
}

// Copies of pictures fail from here on as if memory had run out, until the
// test ends.
class PixelCopyFails : public ::testing::Test {
  protected:
    void TearDown() override { SetPixelCopyLimit(-1); }

    template <typename Operation>
    static ::testing::AssertionResult FailsWithResources(Operation operation) {
        try {
            operation();
        } catch (const Failure& f) {
            if (f.kind() == FailureKind::Resources &&
                std::string(f.what()) == "Out of system resources") {
                return ::testing::AssertionSuccess();
            }
            return ::testing::AssertionFailure() << "failed with " << f.what();
        }
        return ::testing::AssertionFailure() << "did not fail";
    }
};

// A picture on screen shares its pixels with the render's bitmap, so the
// first drawing on it needs a copy of the whole picture. When that copy
// cannot be had, the drawing must fail before it touches anything (Qt's own
// copy-on-write would leave a null picture, and a null scan line to write).
TEST_F(PixelCopyFails, DrawingOnASharedPictureFailsAndKeepsIt) {
    const QImage original = Noise(40, 30, 11);
    SetPixelCopyLimit(0);
    QImage outlined = original;  // shares the pixels
    EXPECT_TRUE(FailsWithResources([&] { DrawFocusOutline(outlined, {5, 5, 20, 15}); }));
    EXPECT_EQ(outlined, original);
    EXPECT_FALSE(outlined.isNull());
    QImage stretched = original;
    EXPECT_TRUE(FailsWithResources([&] {
        StretchCopy(stretched, {5, 5, 20, 15}, {0, 0, 40, 30});
    }));
    EXPECT_EQ(stretched, original);
    QImage other = original.convertToFormat(QImage::Format_RGB16);
    const QImage otherBefore = other;
    EXPECT_TRUE(FailsWithResources([&] {
        DrawFocusOutline(other, {1, 1, 9, 9});
    })) << "a picture in another format needs a converted copy too";
    EXPECT_EQ(other, otherBefore);
    EXPECT_TRUE(FailsWithResources([&] { (void)RgbPictureFromBitmap(other); }));

    // Drawings that need no copy still work: an empty outline, and any
    // drawing on a picture that already owns its pixels.
    QImage empty = original;
    DrawFocusOutline(empty, {6, 6, 6, 6});
    EXPECT_EQ(empty, original);
    SetPixelCopyLimit(-1);
    QImage owned = original.copy();
    SetPixelCopyLimit(0);
    DrawFocusOutline(owned, {5, 5, 20, 15});
    EXPECT_NE(owned, original);
    EXPECT_EQ(original, Noise(40, 30, 11)) << "the other sharer never changes";
}

// The preview sets aside only the pixels it reads, so a small selection on
// a huge picture still gets its preview when a whole copy would not fit.
TEST_F(PixelCopyFails, StretchedCopyNeedsOnlyTheSelectedPixels) {
    const QImage original = Noise(40, 40, 13);
    QImage image = original.copy();
    SetPixelCopyLimit(qsizetype{10} * 10 * 4);
    StretchCopy(image, {10, 10, 20, 20}, {0, 0, 40, 40});
    EXPECT_EQ(image.pixel(0, 0), original.pixel(10, 10));
    EXPECT_EQ(image.pixel(39, 39), original.pixel(19, 19));
    QImage mirrored = original.copy();
    StretchCopy(mirrored, {20, 20, 10, 10}, {0, 0, 40, 40});
    EXPECT_EQ(mirrored.pixel(0, 0), original.pixel(19, 19));
    QImage beyond = original.copy();
    StretchCopy(beyond, {35, 35, 45, 45}, {0, 0, 40, 40});  // 5 x 5 pixels inside
    EXPECT_EQ(beyond.pixel(0, 0), original.pixel(35, 35));
    EXPECT_EQ(beyond.pixel(39, 39), qRgb(0, 0, 0));
    QImage whole = original.copy();
    EXPECT_TRUE(FailsWithResources([&] { StretchCopy(whole, {0, 0, 40, 40}, {0, 0, 40, 40}); }));
    EXPECT_EQ(whole, original);
}

TEST_F(PixelCopyFails, ABitmapThatCouldNotBeMadeIsNotWrittenSilently) {
    PixelGrid grid;
    grid.width = 2;
    grid.height = 1;
    grid.cells = {0x0000FF, 0x00FF00};
    QImage missing;  // what a failed allocation gives
    EXPECT_TRUE(FailsWithResources([&] { WriteGridInto(grid, missing); }));
    QImage bitmap = CreateBitmap(2, 1);
    bitmap.fill(qRgb(0, 0, 0));
    const QImage sharer = bitmap;
    SetPixelCopyLimit(0);
    EXPECT_TRUE(FailsWithResources([&] { WriteGridInto(grid, bitmap); }))
        << "a bitmap shared with another picture needs a copy first";
    SetPixelCopyLimit(-1);
    WriteGridInto(grid, bitmap);
    EXPECT_EQ(bitmap.pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(sharer.pixel(1, 0), qRgb(0, 0, 0)) << "the other sharer keeps its pixels";
}

TEST(GridImage, CellsBecomePixelsAtTheirColumnAndRow) {
    PixelGrid grid;
    grid.width = 3;
    grid.height = 2;
    // 0x00BBGGRR: pure red, pure green, pure blue, then mixed.
    grid.cells = {0x0000FF, 0x00FF00, 0xFF0000, 0x000000, 0x123456, 0xFFFFFF};
    QImage bitmap = CreateBitmap(3, 2);
    WriteGridInto(grid, bitmap);
    EXPECT_EQ(bitmap.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(bitmap.pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(bitmap.pixel(2, 0), qRgb(0, 0, 255));
    EXPECT_EQ(bitmap.pixel(0, 1), qRgb(0, 0, 0));
    EXPECT_EQ(bitmap.pixel(1, 1), qRgb(0x56, 0x34, 0x12));
    EXPECT_EQ(bitmap.pixel(2, 1), qRgb(255, 255, 255));
}

TEST(GridImage, BitmapsThatCannotBeHad) {
    EXPECT_TRUE(CreateBitmap(0, 10).isNull());
    EXPECT_TRUE(CreateBitmap(-5, -5).isNull());
    for (const auto& [w, h] :
         {std::pair{100000, 100000}, {2147483647, 2147483647}, {16385, 16385}}) {
        try {
            (void)CreateBitmap(w, h);
            ADD_FAILURE() << w;
        } catch (const Failure& f) {
            EXPECT_STREQ(f.what(), "Out of system resources");
        }
    }
}

}  // namespace
}  // namespace fractal::ui
