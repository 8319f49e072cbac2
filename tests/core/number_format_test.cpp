/*
 * Pins down the conversions between numbers, text and bytes: grouped and padded output, lenient
 * and strict number parsing, rounding with range checks, values read from a sequential file, and
 * Windows-1252 to UTF-8 and back. The tests are plain calls with expected results and need no
 * window. The one state they share is the thousands separator, which outlives a test, so the
 * FormatXP tests set it before use.
 */
#include <gtest/gtest.h>

#include <climits>

#include "number_format.h"
#include "sequential_file.h"
#include "text_encoding.h"

namespace brevik {
namespace {

TEST(FormatXP, GroupsByThreesAndShowsZeroAsNothing) {
    SetThousandsSeparator(",");
    // INT32_MIN is the delicate case: its magnitude, 2147483648, does not fit in an int32_t, so
    // negating it before grouping would overflow.
    const std::pair<int32_t, const char*> cases[] = {
        {0, ""}, {950, "950"}, {1000, "1,000"}, {125000, "125,000"}, {-1500, "-1,500"}, {-999, "-999"},
        {999999999, "999,999,999"}, {INT32_MAX, "2,147,483,647"}, {INT32_MIN, "-2,147,483,648"},
    };
    for (const auto& [xp, text] : cases) EXPECT_EQ(FormatXP(xp), text) << xp;
}

TEST(FormatXP, UsesTheUsersSeparator) {
    SetThousandsSeparator(".");
    EXPECT_EQ(FormatXP(1234567), "1.234.567");
    // Put back because the separator stays in force for whichever test runs next.
    SetThousandsSeparator(",");
}

TEST(NumberForms, TwoDigitsAndPrintedNumbers) {
    EXPECT_EQ(FormatTwoDigits(2), "02");
    EXPECT_EQ(FormatTwoDigits(0), "00");
    EXPECT_EQ(FormatTwoDigits(123), "123");
    // A non-negative number gets a blank where the minus sign would stand, and a blank follows the
    // number either way.
    EXPECT_EQ(PrintedNumber(7), " 7 ");
    EXPECT_EQ(PrintedNumber(0), " 0 ");
    EXPECT_EQ(PrintedNumber(-12), "-12 ");
    EXPECT_EQ(PrintedNumber(INT32_MIN), "-2147483648 ");
}

TEST(NumberForms, LeadingNumberOfAText) {
    // Parsing stops at the first character that cannot continue the number, so "1,000" gives 1 and
    // "0x10" gives 0. Blanks are skipped even between digits, so "1 2 3" gives 123 and "- 4" gives
    // -4.
    const std::pair<const char*, double> cases[] = {
        {"", 0}, {"abc", 0}, {"  42", 42}, {"12.5kg", 12.5}, {"-3 levels", -3}, {"1 2 3", 123},
        {"7.", 7}, {".5", 0.5}, {"1e3", 1000}, {"1,000", 1}, {"+8", 8}, {"- 4", -4}, {"0x10", 0},
    };
    for (const auto& [text, value] : cases) EXPECT_DOUBLE_EQ(LeadingNumber(text), value) << text;
}

// Unlike LeadingNumber, leftover characters or inner blanks give no value at all; only blanks
// around the number are accepted.
TEST(NumberForms, WholeTextNumber) {
    EXPECT_EQ(WholeTextNumber(" 15 "), 15.0);
    EXPECT_EQ(WholeTextNumber("-0.5"), -0.5);
    EXPECT_FALSE(WholeTextNumber("12abc"));
    EXPECT_FALSE(WholeTextNumber(""));
    EXPECT_FALSE(WholeTextNumber("1 2"));
}

TEST(NumberForms, RoundingHalfToEvenAndRangeChecks) {
    EXPECT_EQ(RoundHalfEven(0.5), 0);
    EXPECT_EQ(RoundHalfEven(1.5), 2);
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    EXPECT_EQ(RoundHalfEven(2.6), 3);
    // Rounding comes before the range check: 32767.4 becomes 32767 and fits, 32767.5 goes to the
    // even 32768 and does not, while -32768.5 goes to the even -32768 and does.
    EXPECT_EQ(ToInt16(32767.4), int16_t{32767});
    EXPECT_FALSE(ToInt16(32767.5));
    EXPECT_EQ(ToInt16(-32768.5), int16_t{-32768});
    EXPECT_FALSE(ToInt16(-32769));
    EXPECT_FALSE(ToInt32(2147483648.0));
    EXPECT_FALSE(ToInt16(std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(Fits16(-32768));
    EXPECT_FALSE(Fits16(32768));
    // Widened to 64 bits before the addition, which would overflow in 32.
    EXPECT_FALSE(Fits32(int64_t{INT32_MAX} + 1));
}

TEST(ValueReader, ReadsValuesAsASequentialFileHoldsThem) {
    // After the quoted "a, " the rest of that line is dropped, so the next value is the empty
    // line. A comma, CR LF or a lone LF ends a value, and the final line end adds no extra one.
    ValueReader r("\"Lugian\"\r\n5\r\n\"a, \"b\"\r\n\r\n  7  ,8\n\"\"\r\n");
    EXPECT_EQ(r.Next(), "Lugian");
    EXPECT_EQ(r.Next(), "5");
    EXPECT_EQ(r.Next(), "a, ");          // a quoted value ends at the next quote
    EXPECT_EQ(r.Next(), "");             // an empty line
    EXPECT_EQ(r.Next(), "7");
    EXPECT_EQ(r.Next(), "8");
    EXPECT_EQ(r.Next(), "");
    EXPECT_EQ(r.Next(), std::nullopt);
}

TEST(TextEncoding, Windows1252BothWays) {
    EXPECT_EQ(Cp1252ToUtf8("caf\xe9 \x80"), "caf\u00e9 \u20ac");
    // Starts as true to prove that a lossless conversion clears the flag.
    bool lossy = true;
    EXPECT_EQ(Utf8ToCp1252("caf\u00e9 \u20ac", &lossy), "caf\xe9 \x80");
    EXPECT_FALSE(lossy);
    EXPECT_EQ(Utf8ToCp1252("\u4e2d!", &lossy), "?!");
    EXPECT_TRUE(lossy);
    EXPECT_EQ(Utf8ToCp1252("\xff"), "?");   // not UTF-8
    // The round trip covers the bytes Windows-1252 leaves undefined, such as 0x81, so no byte may
    // be lost or merged.
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(byte)), byte) << b;
    }
}

}  // namespace
}  // namespace brevik
