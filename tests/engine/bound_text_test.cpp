// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/bound_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/failure.h"
#include "tests/engine/extended_bits.h"

namespace fractal {
namespace {

using testing::BitsOf;
using testing::ExtendedBits;

// Pins down how numbers turn into text and back. FormatBound is held to a table of 15-digit texts,
// ExactBoundText to texts that restore the value bit for bit, and ParseBound to accepted, rejected
// and extreme inputs: a malformed or too large text must raise a Failure, while one too small for
// the type gives zero. Expected texts are stored with a comma, and this helper swaps in the
// separator under test on its own copy, so one table serves both separators.
std::string WithSeparator(std::string text, char separator) {
    for (char& c : text) {
        if (c == ',') {
            c = separator;
        }
    }
    return text;
}

struct FormatCase {
    Extended value;
    const char* text;  // with a comma
    const char* why;
};

// Rounding to 15 digits comes before the choice of notation. 999999999999999.5 has 15 integer
// digits, but rounding carries it to 1000000000000000, which has 16, so the text becomes 1E15. At
// the small end 0.0001 stays fixed and 0.00001 switches to 1E-5.
const FormatCase kFormatCases[] = {
    {-2.3L, "-2,3", "negative, one fraction digit"},
    {0.7L, "0,7", "below one"},
    {-2, "-2", "integer"},
    {100, "100", "integer padded with zeros from D"},
    {2.0L / 3.0L, "0,666666666666667", "15 digits, last rounded up"},
    {0.0001L, "0,0001", "E = -3 is still fixed"},
    {0.00001L, "1E-5", "E = -4 switches to scientific"},
    {1234567890123456.0L, "1,23456789012346E15", "16 digits switch to scientific"},
    {999999999999999.5L, "1E15", "carry into a new leading digit"},
    {0, "0", "zero"},
    {-0.0L, "0", "negative zero has no sign"},
    {123456789012345.0L, "123456789012345", "15 integer digits stay fixed"},
    {1e300L, "1E300", "large exponent"},
    {-1.5e-300L, "-1,5E-300", "small negative"},
    {std::numeric_limits<Extended>::max(), "1,18973149535723E4932", "largest finite"},
    {std::numeric_limits<Extended>::denorm_min(), "3,64519953188247E-4951", "smallest subnormal"},
};

TEST(FormatBound, GeneralFormatWithFifteenDigits) {
    for (const char separator : {',', '.'}) {
        const std::string sep(1, separator);
        for (const FormatCase& c : kFormatCases) {
            EXPECT_EQ(FormatBound(c.value, sep), WithSeparator(c.text, separator))
                << c.why << " (separator " << separator << ")";
        }
    }
}

// Compares text with text, not value with value, because 15 digits cannot restore an arbitrary
// Extended. The largest finite value survives since its 15-digit text is rounded down; a last
// digit rounded up would lie beyond the range and make ParseBound throw.
TEST(FormatBound, RoundTripsThroughParseBound) {
    for (const FormatCase& c : kFormatCases) {
        const std::string text = FormatBound(c.value, ",");
        EXPECT_EQ(FormatBound(ParseBound(text, ","), ","), text) << c.why;
    }
}

struct ParseCase {
    const char* text;  // with a comma
    Extended value;
    const char* why;
};

// ExactBoundText has to write as many digits as the value needs, so the cases sit where too few
// digits would land on a neighbour: the ends of the normal and subnormal ranges and one step above
// 0.7.
TEST(ExactBoundText, ReadsBackToEveryBit) {
    struct Case {
        Extended value;
        const char* reason;
    };
    const Case cases[] = {
        {std::numeric_limits<Extended>::max(), "the largest finite value"},
        {-std::numeric_limits<Extended>::max(), "the most negative finite value"},
        {std::numeric_limits<Extended>::min(), "the smallest normal value"},
        {std::numeric_limits<Extended>::denorm_min(), "the smallest subnormal"},
        {-std::numeric_limits<Extended>::denorm_min(), "a negative subnormal"},
        {std::nextafter(std::numeric_limits<Extended>::min(), Extended{0}),
         "the largest subnormal"},
        {-0.0L, "minus zero keeps its sign"},
        {0.0L, "zero"},
        {2.0L / 3.0L, "FormatBound's 15 digits do not give this back"},
        {std::nextafter(0.7L, Extended{1}), "one unit above 0.7: 0.7 would read as 0.7"},
        {-2.3L, "the default Xmin"},
    };
    for (const Case& c : cases) {
        const std::string text = ExactBoundText(c.value);
        // Sign, exponent and significand are compared apart because == treats -0 and 0 as equal
        // and would miss a lost sign.
        const ExtendedBits want = BitsOf(c.value);
        const ExtendedBits got = BitsOf(ParseBound(text, "."));
        EXPECT_EQ(got.negative, want.negative) << c.reason << ": " << text;
        EXPECT_EQ(got.biasedExponent, want.biasedExponent) << c.reason << ": " << text;
        EXPECT_EQ(got.significand, want.significand) << c.reason << ": " << text;
    }
    // Guards the 2/3 case itself: 0.666666666666667 must read back as a different number,
    // otherwise the loop would pass even if ExactBoundText wrote just 15 digits.
    EXPECT_NE(ParseBound(FormatBound(2.0L / 3.0L, "."), "."), 2.0L / 3.0L)
        << "the case above needs more than 15 digits";
}

TEST(ExactBoundText, IsTheShortestTextForValuesTypedByHand) {
    EXPECT_EQ(ExactBoundText(-2.3L), "-2.3");
    EXPECT_EQ(ExactBoundText(0.7L), "0.7");
    EXPECT_EQ(ExactBoundText(-0.0L), "-0");
    EXPECT_EQ(ExactBoundText(1e-3L), "0.001");
    // One digit is enough here: the smallest subnormal is about 3.645e-4951, and 4e-4951 is nearer
    // to it than to zero or to twice that value.
    EXPECT_EQ(ExactBoundText(std::numeric_limits<Extended>::denorm_min()), "4e-4951");
    EXPECT_THROW(ExactBoundText(std::numeric_limits<Extended>::infinity()), Failure);
}

TEST(ParseBound, AcceptedTexts) {
    // Values are compared with ==, so the "-0" row accepts either sign of zero. In the row with
    // many zeros the digits stand for 123 times 10^-30, and E30 brings them back to 123.
    const ParseCase cases[] = {
        {"-1,5", -1.5L, "sign and fraction"},
        {"   0,7  ", 0.7L, "blanks around"},
        {"+2", 2, "plus sign"},
        {"1,5E2", 150, "exponent"},
        {"1E-5", 0.00001L, "negative exponent"},
        {"1e+3", 1000, "lower-case e with plus"},
        {",5", 0.5L, "no integer digits"},
        {"5,", 5, "no fraction digits"},
        {"7E", 7, "empty exponent means 0"},
        {"0,000000000000000000000000000123E30", 123, "digits shifted by the exponent"},
        {"1e-5000", 0, "underflow to zero is not a failure"},
        {"-0", 0, "negative zero"},
    };
    for (const char separator : {',', '.'}) {
        const std::string sep(1, separator);
        for (const ParseCase& c : cases) {
            EXPECT_EQ(ParseBound(WithSeparator(c.text, separator), sep), c.value)
                << c.why << " (separator " << separator << ")";
        }
    }
}

// The message must quote the input unchanged, blanks included, so that "   " is reported as three
// blanks and not as an empty text.
TEST(ParseBound, RejectedTextsNameTheWholeText) {
    const char* const cases[] = {
        "1.5",       // the full stop is not the separator here
        "1 000",     // a blank inside the number
        "",          // nothing
        "   ",       // blanks only
        "-",         // a lone sign
        ",",         // a lone separator
        "E5",        // exponent without digits before it
        "1E5000",    // beyond the extended range
        "1,2,3",     // two separators
        "+-1",       // two signs
        "1E--2",     // two exponent signs
        "inf",       // no names of special values
        "nan",       //
        "0x10",      // no hexadecimal
        "1,5 x",     // trailing garbage after blanks
        "\xd0\x9f",  // Cyrillic letter
    };
    for (const char* text : cases) {
        try {
            (void)ParseBound(text, ",");
            // Reached when ParseBound returns instead of throwing; without it an accepted text
            // would pass unnoticed.
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const Failure& f) {
            EXPECT_EQ(f.kind(), FailureKind::Conversion);
            EXPECT_EQ(std::string(f.what()),
                      "'" + std::string(text) + "' is not a valid floating point value");
        }
    }
}

// Found by fuzzing: a NUL is neither a blank nor an end of the text. The
// message is a C string, so it shows the text up to the NUL.
TEST(ParseBound, EmbeddedNulIsRejected) {
    // Built by count because a NUL inside a string literal would end the text when the literal is
    // converted to std::string.
    const std::string nul(1, '\0');
    const std::string cases[] = {
        "0,7" + nul,                   // NUL after a number
        nul + "1",                     // NUL before a number
        "   0,7 " + nul + "\xc7 -1,",  // NUL between blanks and more text
    };
    for (const std::string& text : cases) {
        try {
            (void)ParseBound(text, ",");
            ADD_FAILURE() << "accepted a text of " << text.size() << " bytes";
        } catch (const Failure& f) {
            EXPECT_EQ(f.kind(), FailureKind::Conversion);
            // No closing quote is expected, since what() ends at the NUL. For the text that starts
            // with a NUL the whole visible message is a single quote character.
            EXPECT_EQ(std::string(f.what()), "'" + text.substr(0, text.find('\0')));
        }
    }
}

TEST(ParseBound, ExtremesOfTheRange) {
    // The largest finite value is about 1.1897E4932, so 1.2E4932 has an exponent that fits but a
    // value that does not.
    EXPECT_THROW(ParseBound("1,2E4932", ","), Failure) << "just above the largest finite";
    EXPECT_EQ(ParseBound("1,18973149535723E4932", ","), ParseBound("1.18973149535723e4932", "."));
    // Lies between the smallest subnormal, about 3.6E-4951, and the smallest normal value, about
    // 3.4E-4932, so it must be neither flushed to zero nor rejected.
    const Extended subnormal = ParseBound("1E-4940", ",");
    EXPECT_GT(subnormal, 0);
    EXPECT_EQ(std::fpclassify(subnormal), FP_SUBNORMAL) << "gradual underflow keeps the value";
    // Exponents far beyond any range saturate instead of wrapping around.
    EXPECT_EQ(ParseBound("1E-99999999999999999999999999", ","), 0);
    EXPECT_THROW(ParseBound("1E99999999999999999999999999", ","), Failure);
}

TEST(ParseBound, HugeTextsAreReadExactly) {
    std::string digits = "1" + std::string(100000, '0');
    EXPECT_THROW(ParseBound(digits, ","), Failure) << "10^100000 is out of range";
    // The range check has to follow the combination of digits and exponent: 10^100000 alone
    // overflows, yet times 10^-100000 it is exactly 1.
    EXPECT_EQ(ParseBound(digits + "E-100000", ","), 1);
    // The mirror case: the digits alone stand for 10^-100001 and would underflow to zero if they
    // were converted before the exponent was applied.
    EXPECT_EQ(ParseBound("0," + std::string(100000, '0') + "1E100001", ","), 1);
}

// Reading must not stop at the 15 digits that FormatBound writes. The two inputs differ by about
// 3E-16, far more than the spacing of extended values near 0.12, so they must give different
// numbers although both print alike.
TEST(ParseBound, MoreThanFifteenDigitsKeepFullPrecision) {
    const Extended v = ParseBound("0,12345678901234567891", ",");
    EXPECT_NE(v, ParseBound("0,123456789012346", ","));
    EXPECT_EQ(FormatBound(v, ","), "0,123456789012346");
}

// In hexadecimal 0.7 is 0.B333..., so the first digit dropped after 64 bits is a 3 and the
// significand rounds down. A value that had passed through a double would have zeros in its low
// bits instead.
TEST(ParseBound, CorrectlyRounded) {
    // The nearest extended value to 0.7 has significand 0xB333333333333333.
    EXPECT_EQ(testing::BitsOf(ParseBound("0,7", ",")).significand, 0xB333333333333333u);
    EXPECT_EQ(ParseBound("-2,3", ","), -2.3L);
}

// The separator is a string, not a character: both of its bytes must be matched on reading and
// written on formatting.
TEST(ParseBound, MultiByteSeparator) {
    const std::string arabicSeparator = "\xd9\xab";
    EXPECT_EQ(ParseBound("1" + arabicSeparator + "5", arabicSeparator), 1.5L);
    EXPECT_EQ(FormatBound(1.5L, arabicSeparator), "1" + arabicSeparator + "5");
}

}  // namespace
}  // namespace fractal
