// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefile/grid_picture.h"

#include <gtest/gtest.h>

namespace fractal {
namespace {

// Checks the conversion of a grid of packed colour cells into a flat array of RGB samples, row by
// row, and that a grid without cells becomes a 0 by 0 picture.
TEST(GridPicture, CellsBecomeRedGreenBlueRowsFromTheTop) {
    // 0x00BBGGRR: red is the low byte of each cell.
    const PixelGrid grid{3,
                         2,
                         {0x00030201, 0x00000000, 0x00FFFFFF,  //
                          0x000000FF, 0x0000FF00, 0x00FF0000}};
    const RgbPicture picture = RgbPictureFromGrid(grid);
    EXPECT_EQ(picture.width, 3);
    EXPECT_EQ(picture.height, 2);
    // Cell 0x00030201 gives 1, 2, 3. Rows follow each other without padding: 2 rows of 9 samples
    // make 18.
    const std::vector<uint8_t> expected = {1,   2, 3, 0, 0,   0, 255, 255, 255,  //
                                           255, 0, 0, 0, 255, 0, 0,   0,   255};
    EXPECT_EQ(picture.samples, expected);
}

TEST(GridPicture, GridWithoutCellsIsAnEmptyPicture) {
    // A negative or lone nonzero side is not carried over: -2 by 5 and 7 by 0 both become 0 by 0.
    for (const PixelGrid& grid : {PixelGrid{0, 0, {}}, PixelGrid{-2, 5, {}}, PixelGrid{7, 0, {}}}) {
        const RgbPicture picture = RgbPictureFromGrid(grid);
        EXPECT_EQ(picture.width, 0);
        EXPECT_EQ(picture.height, 0);
        EXPECT_TRUE(picture.samples.empty());
    }
}

}  // namespace
}  // namespace fractal
