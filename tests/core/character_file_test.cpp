// The 207-line character file: the exact bytes written, and what reading accepts and refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "character_file.h"

namespace brevik {
namespace {

// The lines of a file, each followed by CR LF.
std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

// A Lugian named Orla at level 3 with 750 XP, one skill raised to level 4 for
// 400 XP, saved while tree 5 was shown.
CharacterRecord Orla() {
    // The XP figures balance: 750 in total less the 400 spent in slot 1 leaves 350 available.
    // Tests may change one figure alone, because neither writing nor reading compares them with
    // each other.
    CharacterRecord r;
    r.Race = "Lugian";
    r.CurTree = 5;
    r.Player.CharName = "Orla";
    r.Player.Level = 3;
    r.Player.CreditsSpent = 1;
    r.Player.TotalXP = 750;
    r.Player.AvailXP = 350;
    r.Player.TrainedSkills[0] = {10, 0, 0, 0, 0};
    r.Player.TrainedSkills[1] = {170, 4, 400, 0, 0};
    return r;
}

std::vector<std::string> OrlaLines() {
    std::vector<std::string> l = {"\"Lugian\"", "5", "\"Orla\"", "350", "1", "3", "750", "10", "0", "0", "0",
                                  "170", "4", "400", "0"};
    while (l.size() < 207) l.push_back("0");
    return l;
}

// The size follows from the lines: 207 line ends of 2 bytes make 414, the 15 listed values take 36
// with their quotes, and the 192 filler zeros add 192, which gives 642.
TEST(CharacterFileWrite, ExampleByteForByte) {
    const std::string bytes = WriteCharacterFile(Orla());
    EXPECT_EQ(bytes.size(), 642u);
    // Raw bytes pin the quotes and the CR LF without help from Lines, on which the next check
    // depends.
    EXPECT_EQ(bytes.substr(0, 10), std::string("\x22\x4C\x75\x67\x69\x61\x6E\x22\x0D\x0A", 10));
    EXPECT_EQ(bytes, Lines(OrlaLines()));
}

// Inner quotes are neither doubled nor escaped, so a reader has to take the outermost pair as the
// delimiters. CR and LF in a name become one space each, which keeps the file at 207 lines.
TEST(CharacterFileWrite, TextAndNumberForms) {
    struct Case {
        const char* what;
        std::string name;
        int32_t availXP;
        std::string line3;   // the bytes of line 3
        std::string line4;
    };
    const std::vector<Case> cases = {
        {"comma kept inside the quotes", "Orla, the Bold", 350, "\"Orla, the Bold\"", "350"},
        {"quote written unchanged", "Orla \"Axe\" Vey", 350, "\"Orla \"Axe\" Vey\"", "350"},
        {"empty name", "", 0, "\"\"", "0"},
        {"negative XP", "Orla", -1500, "\"Orla\"", "-1500"},
        {"largest XP", "Orla", INT32_MAX, "\"Orla\"", "2147483647"},
        {"smallest XP", "Orla", INT32_MIN, "\"Orla\"", "-2147483648"},
        {"Windows-1252 letters", "J\u00f6rg \u20ac", 1, "\"J\xf6rg \x80\"", "1"},
        {"a letter Windows-1252 lacks becomes ?", "\u4e2d", 1, "\"?\"", "1"},
        {"a line break would split the file", "Orla\r\nVey", 1, "\"Orla  Vey\"", "1"},
    };
    // Only the name and the available XP differ from Orla, so the lines at indexes 2 and 3 are
    // replaced and a change in any other line fails the case.
    for (const Case& c : cases) {
        CharacterRecord r = Orla();
        r.Player.CharName = c.name;
        r.Player.AvailXP = c.availXP;
        std::vector<std::string> expected = OrlaLines();
        expected[2] = c.line3;
        expected[3] = c.line4;
        EXPECT_EQ(WriteCharacterFile(r), Lines(expected)) << c.what;
    }
}

TEST(CharacterFileWrite, NoCharacterYet) {
    // Before any character: empty race and name, tree 0, level 0, every slot empty.
    std::vector<std::string> expected = {"\"\"", "0", "\"\"", "0", "0", "0", "0"};
    while (expected.size() < 207) expected.push_back("0");
    // A default record still gives the full 207 lines: an empty slot is written as four zeros, not
    // left out.
    EXPECT_EQ(WriteCharacterFile(CharacterRecord{}), Lines(expected));
}

TEST(CharacterFileWrite, BonusIsNotStored) {
    CharacterRecord a = Orla();
    CharacterRecord b = Orla();
    // The bonus has no line among a slot's four, so a file cannot bring it back and it has to be
    // worked out again after reading.
    b.Player.TrainedSkills[1].Bonus = 3;
    EXPECT_EQ(WriteCharacterFile(a), WriteCharacterFile(b));
}

TEST(CharacterFileRead, RoundTrips) {
    std::vector<CharacterRecord> records = {Orla(), CharacterRecord{}};
    // A record built to strain the reader: quotes and commas inside both texts, and numbers at the
    // ends of their ranges. The name begins with a quote, so its line begins with two, and only
    // the outer one may be stripped.
    CharacterRecord odd = Orla();
    odd.Race = "Elf \"of\" the, Hills";
    odd.Player.CharName = "\"Quoted\", Name\"";
    odd.Player.AvailXP = INT32_MIN;
    odd.Player.TotalXP = INT32_MAX;
    odd.CurTree = -32768;
    odd.Player.TrainedSkills[49] = {453, 32767, -1, -32768, 0};
    odd.Player.CharName += "\u00e9\u0081";   // a Windows-1252 letter and a byte it leaves undefined
    records.push_back(odd);
    // Checks both directions: the record survives writing and reading, and writing it again gives
    // the same bytes, so loading and saving a file unchanged does not alter it.
    for (const CharacterRecord& r : records) {
        const std::string bytes = WriteCharacterFile(r);
        CharacterRecord back;
        std::string error;
        ASSERT_TRUE(ParseCharacterFile(bytes, &back, &error)) << error;
        EXPECT_EQ(back, r);
        EXPECT_EQ(WriteCharacterFile(back), bytes);
    }
}

TEST(CharacterFileRead, TolerantForms) {
    // Each file reads as the example does.
    std::string crlf = Lines(OrlaLines());
    std::string lf;
    std::string cr;
    for (const auto& l : OrlaLines()) {
        lf += l + "\n";
        cr += l + "\r";
    }
    // Takes the line number counted from 1, as the error messages do, hence the index line - 1.
    auto with = [](size_t line, std::string text) {
        std::vector<std::string> l = OrlaLines();
        l[line - 1] = std::move(text);
        return Lines(l);
    };
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"line feeds alone", lf},
        {"carriage returns alone", cr},
        {"no line end after the last line", crlf.substr(0, crlf.size() - 2)},
        {"lines after line 207", crlf + "\"extra\"\r\n99\r\ngarbage, \"more\r\n"},
        {"blanks around a number", with(6, "  3\t")},
        {"a quoted number", with(6, "\"3\"")},
        {"leading zeros and a plus sign", with(6, "+003")},
        {"an unquoted race", with(1, "Lugian")},
        {"blanks around a quoted race", with(1, "  \"Lugian\" ")},
        {"a name missing its closing quote", with(3, "\"Orla")},
    };
    for (const auto& [what, content] : cases) {
        CharacterRecord r;
        std::string error;
        EXPECT_TRUE(ParseCharacterFile(content, &r, &error)) << what << ": " << error;
        EXPECT_EQ(r, Orla()) << what;
    }
}

TEST(CharacterFileRead, KeepsWhatTheFileSays) {
    // No value is corrected: any race text, tree code or level is taken as it stands.
    std::vector<std::string> l = OrlaLines();
    l[0] = "\"human\"";
    l[1] = "11";
    l[5] = "0";
    l[4] = "-5";
    CharacterRecord r;
    std::string error;
    ASSERT_TRUE(ParseCharacterFile(Lines(l), &r, &error)) << error;
    EXPECT_EQ(r.Race, "human");
    EXPECT_EQ(r.CurTree, 11);
    EXPECT_EQ(r.Player.Level, 0);
    EXPECT_EQ(r.Player.CreditsSpent, -5);
}

TEST(CharacterFileRead, Refusals) {
    auto with = [](size_t line, std::string text) {
        std::vector<std::string> l = OrlaLines();
        l[line - 1] = std::move(text);
        return Lines(l);
    };
    std::vector<std::string> short206 = OrlaLines();
    short206.pop_back();
    // Messages give the line counted from 1, the field and the text found, without its quotes. A
    // number too long even for 64 bits counts as out of range, not as something other than a
    // number. In the last two cases each value fits its own line, but the level and credits spent
    // together lead to figures beyond 16 bits, so the pair is refused.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "the file is empty; a character file has 207 lines."},
        {Lines(short206), "the file ends after line 206; a character file has 207 lines."},
        {Lines({"\"Lugian\"", "5"}), "the file ends after line 2; a character file has 207 lines."},
        {with(6, "abc"), "line 6 (level) holds \"abc\" where a whole number belongs."},
        {with(6, "3.5"), "line 6 (level) holds \"3.5\" where a whole number belongs."},
        {with(2, ""), "line 2 (tree code) is empty where a whole number belongs."},
        {with(4, "\"\""), "line 4 (available XP) is empty where a whole number belongs."},
        {with(5, "1,2"), "line 5 (credits spent) holds \"1,2\", more than one value."},
        {with(6, "32768"), "line 6 (level) holds \"32768\", which is outside the range -32768 to 32767."},
        {with(7, "2147483648"), "line 7 (total XP) holds \"2147483648\", which is outside the range -2147483648 to 2147483647."},
        {with(4, "-99999999999999999999999"),
         "line 4 (available XP) holds \"-99999999999999999999999\", which is outside the range -2147483648 to 2147483647."},
        {with(8, "\"Lugian\""), "line 8 (skill of slot 0) holds \"Lugian\" where a whole number belongs."},
        {with(13, "x"), "line 13 (skill level of slot 1) holds \"x\" where a whole number belongs."},
        {with(14, "1e3"), "line 14 (XP spent of slot 1) holds \"1e3\" where a whole number belongs."},
        {with(207, "-40000"), "line 207 (dependents of slot 49) holds \"-40000\", which is outside the range -32768 to 32767."},
        {with(6, "-32768"),
         "the level (-32768) and the credits spent (1) give credit figures outside the range -32768 to 32767."},
        {with(5, "-32768"),
         "the level (3) and the credits spent (-32768) give credit figures outside the range -32768 to 32767."},
    };
    for (const auto& [content, message] : cases) {
        CharacterRecord r = Orla();
        r.Player.CharName = "untouched";
        const CharacterRecord before = r;
        std::string error;
        EXPECT_FALSE(ParseCharacterFile(content, &r, &error)) << message;
        EXPECT_EQ(error, message);
        EXPECT_EQ(r, before) << message;
    }
}

}  // namespace
}  // namespace brevik
