// The text tables that brevik-mkdb turns into a database.
#include <gtest/gtest.h>

#include "csv_table.h"

namespace brevik::jetwriter {
namespace {

// The input mixes a byte order mark before the header, both kinds of line end, a comma and a line
// break inside quotes, and an empty last line, which adds no row.
TEST(CsvTable, ReadsTypedHeadersQuotesAndEmptyValues) {
    const TableData t = ParseCsvTable(
        "\xEF\xBB\xBFID:Long,Name:Text(20),Score:Double,Notes:Memo\r\n"
        "1,Alice,1.5,\"a, b and \"\"c\"\"\"\r\n"
        "2,,,\"\"\n"
        "-3,\"two\nlines\",7,x\n"
        "\n",
        "People", "people.csv");
    EXPECT_EQ(t.name, "People");
    ASSERT_EQ(t.columns.size(), 4u);
    EXPECT_EQ(t.columns[1].type, ColumnType::Text);
    EXPECT_EQ(t.columns[1].max_chars, 20);
    EXPECT_EQ(t.columns[3].type, ColumnType::Memo);
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_EQ(t.rows[0], (std::vector<Cell>{int64_t{1}, std::string("Alice"), 1.5, std::string("a, b and \"c\"")}));
    // An unquoted empty field is NULL, a quoted one an empty text.
    EXPECT_EQ(t.rows[1], (std::vector<Cell>{int64_t{2}, Cell{}, Cell{}, std::string("")}));
    // The 7 in the Double column is expected as a whole-number cell, unlike the 1.5 of the first
    // row, which is a double.
    EXPECT_EQ(t.rows[2], (std::vector<Cell>{int64_t{-3}, std::string("two\nlines"), int64_t{7}, std::string("x")}));
}

TEST(CsvTable, NamesTheLineOfEachMistake) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "no header line"},
        {"ID\n", "\"Name:Type\""},
        {"ID:Number\n", "unknown column type \"Number\""},
        {"T:Text(300)\n", "Text(n) takes 1 to 255 characters"},
        {"ID:Long\n1\n2.5\n", "line 3, column \"ID\": \"2.5\" is not a whole number"},
        {"ID:Long,N:Integer\n1,2\n3\n", "line 3: 1 fields for 2 columns"},
        {"N:Text(9)\n\"open\n", "line 2: a quoted field is not closed"},
        {"N:Text(9)\n\"a\"b\n", "line 2: text after a closing quote"},
        {"N:Text(9)\na\"b\n", "line 2: a quote inside an unquoted field"},
        {"N:Text(9),D:Double\n\"x\ny\",abc\n", "line 2, column \"D\": \"abc\" is not a number"},
    };
    for (const auto& c : cases) {
        try {
            ParseCsvTable(c.text, "T", "t.csv");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const WriteError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            // rfind with position 0 looks at the start alone, so the message has to begin with the
            // file's name.
            EXPECT_EQ(std::string(e.what()).rfind("t.csv", 0), 0u) << e.what();
        }
    }
}

}  // namespace
}  // namespace brevik::jetwriter
