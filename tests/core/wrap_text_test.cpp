#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wrap_text.h"

namespace brevik {
namespace {

std::string Rep(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(WrapText, CutsAfterTheLastBlankAmongTheFirstSeventy) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    };
    const std::string a69 = Rep("a", 69);
    const Case cases[] = {
        {"empty", "", {}},
        {"one character is dropped", "x", {}},
        {"two characters", "ab", {"ab"}},
        {"exactly seventy", Rep("c", 70), {Rep("c", 70)}},
        {"blank at 70, the 71st character dropped", a69 + " b", {a69 + " "}},
        {"100 without a blank", Rep("d", 100), {Rep("d", 70), Rep("d", 30)}},
        {"80 whose only blank is the first", " " + Rep("e", 79), {" ", Rep("e", 70), Rep("e", 9)}},
        // The word that ends at position 70 goes to the next line: 71 is never looked at.
        {"word ending at 70", Rep("f", 10) + " " + Rep("g", 59) + " hhh",
         {Rep("f", 10) + " ", Rep("g", 59) + " hhh"}},
        {"a rest may begin with blanks", a69 + "  " + "bbbbb", {a69 + " ", " bbbbb"}},
        {"a line break is an ordinary character", "first\r\nsecond", {"first\r\nsecond"}},
        {"a final rest of one character after a cut", a69 + " " + Rep("z", 70) + "q",
         {a69 + " ", Rep("z", 70)}},
        // Seventy characters, not seventy bytes: a line never splits one.
        {"two-byte characters", Rep("\u00e9", 100), {Rep("\u00e9", 70), Rep("\u00e9", 30)}},
        {"blank among two-byte characters", Rep("\u00e9", 60) + " " + Rep("\u00fc", 20),
         {Rep("\u00e9", 60) + " ", Rep("\u00fc", 20)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WrappedText w = WrapText(c.text);
        EXPECT_EQ(w.Lines, c.lines);
        EXPECT_EQ(w.LineCount, static_cast<int16_t>(c.lines.size()));
    }
}

TEST(WrapText, StopsAtTheLargestLineCount) {
    const WrappedText w = WrapText(std::string(70 * 32767 + 500, 'k'));
    EXPECT_EQ(w.LineCount, 32767);
    ASSERT_EQ(w.Lines.size(), 32767u);
    EXPECT_EQ(w.Lines.back(), std::string(70, 'k'));
}

}  // namespace
}  // namespace brevik
