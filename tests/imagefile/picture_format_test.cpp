// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefile/picture_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "imagefile/jpeg_encoder.h"

namespace fractal {
namespace {

// Checks two questions asked about a picture format: which one a file name selects, and whether a
// picture of a given size fits it. Both tests are tables of input and expected answer, with a note
// printed when a row fails. A name that selects nothing answers nullopt, and a size that fits
// answers an empty string, so neither answer is an exception. The expected texts are compared
// whole, which makes a change of wording a change to these tables too.
TEST(PictureFormat, TheLastEndingNamesTheFormat) {
    const struct {
        const char* name;
        std::optional<PictureFormat> format;
        const char* why;
    } cases[] = {
        {"a.ppm", PictureFormat::Ppm, "portable pixmap"},
        {"a.png", PictureFormat::Png, "PNG"},
        {"a.jpg", PictureFormat::Jpeg, "JPEG"},
        {"x.png.jpg", PictureFormat::Jpeg, "only the last ending counts"},
        {".png", PictureFormat::Png, "a hidden file of that name"},
        {"a.JPG", std::nullopt, "endings are lower case"},
        {"a.jpeg", std::nullopt, "one spelling of each"},
        {"a.gif", std::nullopt, "not a format of this program"},
        {"ppm", std::nullopt, "no dot, no ending"},
        {"", std::nullopt, "no name"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatOfName(c.name), c.format) << c.name << ": " << c.why;
    }
    // The endings as a user reads them in a sentence; a format added to the table above has to
    // appear here as well.
    EXPECT_EQ(FormatEndingsInWords(), ".ppm, .png or .jpg");
}

TEST(PictureFormat, WhatEachFormatCanHold) {
    // The rows derive their sizes from the constant, but the expected messages spell out 65500 and
    // 65501, so changing the limit means changing those texts too.
    const int32_t most = kMaxJpegSide;
    // The two rows beyond the limit keep the other side at 1, so each side is shown to be checked
    // by itself, and the largest square shows that the product of the sides is not what is
    // limited.
    const struct {
        PictureFormat format;
        int32_t width;
        int32_t height;
        std::string why;  // "" when the file can hold it
        const char* reason;
    } cases[] = {
        {PictureFormat::Ppm, 0, 0, "", "an empty PPM is 0 x 0"},
        {PictureFormat::Ppm, -5, 7, "", "so is a negative side"},
        {PictureFormat::Ppm, most + 1, 1, "", "no side limit"},
        {PictureFormat::Png, 1, 1, "", "one pixel"},
        {PictureFormat::Png, 0, 4, "a PNG picture needs at least one pixel", "no columns"},
        {PictureFormat::Png, 4, -1, "a PNG picture needs at least one pixel", "no rows"},
        {PictureFormat::Jpeg, most, most, "", "the limit is inclusive"},
        {PictureFormat::Jpeg, 3, 0, "a JPEG picture needs at least one pixel", "no rows"},
        {PictureFormat::Jpeg, most + 1, 1,
         "a JPEG picture is at most 65500 pixels wide and 65500 high, and this one is 65501 x 1 "
         "(a .ppm file has no such limit)",
         "too wide"},
        {PictureFormat::Jpeg, 1, most + 1,
         "a JPEG picture is at most 65500 pixels wide and 65500 high, and this one is 1 x 65501 "
         "(a .ppm file has no such limit)",
         "too high"},
    };
    for (const auto& c : cases) {
        // Comparing with an empty text means that a size which fits must give no reason at all.
        EXPECT_EQ(WhyFormatCannotHold(c.format, c.width, c.height), c.why) << c.reason;
    }
}

}  // namespace
}  // namespace fractal
