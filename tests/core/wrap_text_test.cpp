/*
 * Checks where WrapText cuts a text into lines of at most seventy characters and where it stops. A
 * table covers the place of each cut and the loss of a final rest of one character; a second test
 * covers the largest number of lines that LineCount can hold.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_window.h"
#include "wrap_text.h"

namespace brevik {
namespace {

using testing::Repeat;

TEST(WrapText, CutsAfterTheLastBlankAmongTheFirstSeventy) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    };
    const std::string a69 = Repeat("a", 69);
    // With a blank at position 70 of 71 characters, the cut falls after the blank and the single b
    // left over is dropped. With 80 characters that begin with their only blank, that blank is a
    // line by itself, and the other 79 give lines of 70 and 9.
    const Case cases[] = {
        {"empty", "", {}},
        {"one character is dropped", "x", {}},
        {"two characters", "ab", {"ab"}},
        {"exactly seventy", Repeat("c", 70), {Repeat("c", 70)}},
        {"blank at 70, the 71st character dropped", a69 + " b", {a69 + " "}},
        {"100 without a blank", Repeat("d", 100), {Repeat("d", 70), Repeat("d", 30)}},
        {"80 whose only blank is the first", " " + Repeat("e", 79), {" ", Repeat("e", 70), Repeat("e", 9)}},
        // The word that ends at position 70 goes to the next line: 71 is never looked at.
        {"word ending at 70", Repeat("f", 10) + " " + Repeat("g", 59) + " hhh",
         {Repeat("f", 10) + " ", Repeat("g", 59) + " hhh"}},
        {"a rest may begin with blanks", a69 + "  " + "bbbbb", {a69 + " ", " bbbbb"}},
        {"a line break is an ordinary character", "first\r\nsecond", {"first\r\nsecond"}},
        {"a final rest of one character after a cut", a69 + " " + Repeat("z", 70) + "q",
         {a69 + " ", Repeat("z", 70)}},
        // Seventy characters, not seventy bytes: a line never splits one.
        {"two-byte characters", Repeat("\u00e9", 100), {Repeat("\u00e9", 70), Repeat("\u00e9", 30)}},
        {"blank among two-byte characters", Repeat("\u00e9", 60) + " " + Repeat("\u00fc", 20),
         {Repeat("\u00e9", 60) + " ", Repeat("\u00fc", 20)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WrappedText w = WrapText(c.text);
        EXPECT_EQ(w.Lines, c.lines);
        EXPECT_EQ(w.LineCount, static_cast<int16_t>(c.lines.size()));
    }
}

TEST(WrapText, StopsAtTheLargestLineCount) {
    // The 500 characters beyond 32767 full lines would need eight more lines, but the count is
    // then at the top of int16_t, so they are left out.
    const WrappedText w = WrapText(std::string(70 * 32767 + 500, 'k'));
    EXPECT_EQ(w.LineCount, 32767);
    ASSERT_EQ(w.Lines.size(), 32767u);
    EXPECT_EQ(w.Lines.back(), std::string(70, 'k'));
}

}  // namespace
}  // namespace brevik
