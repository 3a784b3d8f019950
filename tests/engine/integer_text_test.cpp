// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/integer_text.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/failure.h"

namespace fractal {
namespace {

TEST(ParseInteger, AcceptedTexts) {
    struct Case {
        const char* text;
        int32_t value;
        const char* why;
    };
    const Case cases[] = {
        {"300", 300, "plain"},
        {"   300", 300, "leading blanks"},
        {"+7", 7, "plus sign"},
        {"-1", -1, "minus sign"},
        {"007", 7, "leading zeros"},
        {"2147483647", 2147483647, "largest"},
        {"-2147483648", -2147483647 - 1, "smallest"},
        {"$100", 256, "dollar prefix"},
        {"x1F", 31, "x prefix"},
        {"X1f", 31, "X prefix, mixed case digits"},
        {"0x1F", 31, "0x prefix"},
        {"0XaB", 171, "0X prefix"},
        {"$FFFFFFFF", -1, "32-bit pattern"},
        {"$80000000", -2147483647 - 1, "top bit"},
        {"$000000001", 1, "leading hex zeros still fit"},
        {"  $10", 16, "blanks before the prefix"},
        {"0", 0, "zero is decimal"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseInteger(c.text), c.value) << c.why << ": '" << c.text << "'";
    }
}

TEST(ParseInteger, RejectedTextsNameTheWholeText) {
    const char* const cases[] = {
        "",             // empty
        "   ",          // blanks only
        "300 ",         // trailing blank
        "3,5",          // separator
        "3.5",          //
        "-",            // lone sign
        "+",            //
        "2147483648",   // one above the range
        "-2147483649",  // one below
        "99999999999999999999999",
        "$",           // prefix without digits
        "0x",          //
        "$100000000",  // 33 bits
        "-$1",         // sign before a hex prefix
        "+0x1",        //
        "1E3",         // no exponent
        "x1G",         // not a hex digit
        "- 1",         // blank after the sign
        "abc",         //
        "\xd0\x9f",    // Cyrillic
    };
    for (const char* text : cases) {
        try {
            (void)ParseInteger(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const Failure& f) {
            EXPECT_EQ(f.kind(), FailureKind::Conversion);
            EXPECT_EQ(std::string(f.what()),
                      "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}

// Found by fuzzing: a NUL is neither a blank nor an end of the text. The
// message is a C string, so it shows the text up to the NUL.
TEST(ParseInteger, EmbeddedNulIsRejected) {
    const std::string nul(1, '\0');
    const std::string cases[] = {
        nul + nul + "0",   // NULs before a digit
        "300" + nul,       // NUL after a number
        "$1" + nul + "F",  // NUL among hexadecimal digits
    };
    for (const std::string& text : cases) {
        try {
            (void)ParseInteger(text);
            ADD_FAILURE() << "accepted a text of " << text.size() << " bytes";
        } catch (const Failure& f) {
            EXPECT_EQ(f.kind(), FailureKind::Conversion);
            EXPECT_EQ(std::string(f.what()), "'" + text.substr(0, text.find('\0')));
        }
    }
}

TEST(FormatInteger, PlainDecimal) {
    EXPECT_EQ(FormatInteger(0), "0");
    EXPECT_EQ(FormatInteger(255), "255");
    EXPECT_EQ(FormatInteger(-40), "-40");
    EXPECT_EQ(FormatInteger(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(FormatInteger(2147483647), "2147483647");
}

}  // namespace
}  // namespace fractal
