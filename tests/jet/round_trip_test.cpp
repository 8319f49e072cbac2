// A file made by our writer reads back exactly, rows in the order written, by
// our reader and by mdbtools' own mdb-export.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <limits>

#include "jet_database.h"
#include "jet_fixtures.h"

namespace brevik {
namespace {

using jetwriter::Cell;
using jetwriter::ColumnType;

// Builds tables in memory, has the writer turn them into an .mdb file and compares what comes
// back, cell by cell, with the cells that went in. People() supplies the main table, the
// JetRoundTrip fixture writes it to a temporary folder before each test, and Expected and
// ExportText turn a written cell into what each of the two readers should give for it. The
// JetWriter tests stand apart from the fixture: one feeds the writer tables it must reject, the
// other makes a table definition too large for a single page.
constexpr int kRows = 700;  // several data pages

std::string Repeat(const std::string& s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

// Seven hand-picked rows with the edge cases come first, then generated rows fill the table up to
// kRows.
jetwriter::TableData People() {
    jetwriter::TableData t;
    t.name = "People";
    // Only the Text columns give a width, counted in characters. The last name has a non-ASCII
    // letter, so column names pass through the text encoding as well as the data.
    t.columns = {{"ID", ColumnType::Long},    {"Name", ColumnType::Text, 255}, {"Age", ColumnType::Integer},
                 {"Score", ColumnType::Double}, {"Notes", ColumnType::Memo},    {"Städte", ColumnType::Text, 40}};
    // A bare {} is a cell without a value, while std::string("") is a text of length zero. The ID
    // and Age figures include the smallest and largest values of a 32-bit and a 16-bit integer.
    const std::vector<std::vector<Cell>> special = {
        {int64_t{1}, std::string("Alice"), int64_t{30}, 1.5, std::string("hello"), std::string("Oslo")},
        {int64_t{2}, {}, {}, {}, {}, {}},
        {int64_t{std::numeric_limits<int32_t>::min()}, std::string(""), int64_t{-32768}, -0.1, std::string(""),
         std::string("")},
        {int64_t{std::numeric_limits<int32_t>::max()}, std::string("Zoë «Ωμέγα» 日本語 €, \"quoted\""), int64_t{32767},
         0.1 + 0.2, std::string("Ünïcødé memo: ☃ ✓ Ж"), std::string("\xEF\xBB\xBF" "starts with a BOM")},
        // Memos over 4 KB in the file: plain ASCII past the compression limit, and Latin-1 letters.
        {int64_t{5}, Repeat("x", 255), int64_t{0}, 1e300, Repeat("The quick brown fox. ", 250), std::string("Tromsø")},
        {int64_t{6}, std::string("Bob"), int64_t{-1}, -2.5e-300, Repeat("é", 3000), std::string("Åre")},
        {int64_t{7}, std::string("line\r\nbreaks"), int64_t{7}, 0.0, Repeat("short", 200), {}},
    };
    t.rows = special;
    // Counting starts at 7, after the special rows, so the total is exactly kRows. Row 12 gets ID
    // 95028 and row 13 gets 2944, because 102947 wraps at 100003. Each row whose number divides by
    // 3 has no note.
    for (int r = static_cast<int>(special.size()); r < kRows; ++r) {
        // Keys out of order, so that only the stored order explains the order read.
        t.rows.push_back({int64_t{(r * 7919) % 100003}, "Person " + std::to_string(r), int64_t{r % 90},
                          r * 0.25, r % 3 ? Cell{"note " + std::to_string(r)} : Cell{}, std::string("Bergen")});
    }
    return t;
}

// Integers and doubles both become a double, which holds any 32-bit integer exactly. An empty text
// is expected back as an empty Value, the same as a cell without a value, so a reader that told
// the two apart would fail here.
Value Expected(const Cell& c) {
    if (const auto* i = std::get_if<int64_t>(&c)) return Value::Number(static_cast<double>(*i));
    if (const auto* d = std::get_if<double>(&c)) return Value::Number(*d);
    if (const auto* s = std::get_if<std::string>(&c)) return s->empty() ? Value() : Value::Text(*s);
    return Value();
}

// What mdb-export prints for a value: %.16g for doubles, plain digits for whole numbers.
std::string ExportText(const Cell& c, ColumnType type) {
    // Room for the longest output: a 64-bit integer takes up to 20 characters and %.16g up to 23,
    // plus the terminator.
    char buf[64];
    // The column's type decides the format, not the cell's alone: 10^17 in a Double column would
    // print as 1e+17, in a whole-number column as all its digits.
    if (const auto* i = std::get_if<int64_t>(&c)) {
        if (type == ColumnType::Double) std::snprintf(buf, sizeof buf, "%.16g", static_cast<double>(*i));
        else std::snprintf(buf, sizeof buf, "%" PRId64, *i);
        return buf;
    }
    if (const auto* d = std::get_if<double>(&c)) {
        // Sixteen digits can hide a difference in the last bit: 0.1 + 0.2 prints as 0.3.
        std::snprintf(buf, sizeof buf, "%.16g", *d);
        return buf;
    }
    if (const auto* s = std::get_if<std::string>(&c)) return *s;
    return {};
}

// GoogleTest makes a new fixture for every test, so each one reads a file written for it alone.
// table_ keeps the cells as they were written and is the reference for both readers.
class JetRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        table_ = People();
        path_ = folder_.File("people.mdb");
        jettest::WriteTables(path_, {table_, jettest::XPTreesTable(3)});
    }
    jettest::TempFolder folder_;
    jetwriter::TableData table_;
    std::string path_;
};

TEST_F(JetRoundTrip, OurReaderGivesBackEveryValueInStoredOrder) {
    // The table was written as "People", so the lookup has to ignore case. Results come in the
    // order of the names asked for.
    const jet::TablesResult read = jet::ReadTables(path_, {"people", "XPTrees"});
    // The lines below index into the result, so a failed read has to end the test here.
    ASSERT_EQ(read.error, "");
    ASSERT_EQ(read.tables.size(), 2u);
    const Table& t = *read.tables[0];
    EXPECT_EQ(t.columns, (std::vector<std::string>{"ID", "Name", "Age", "Score", "Notes", "Städte"}));
    ASSERT_EQ(t.rows.size(), table_.rows.size());
    for (size_t r = 0; r < t.rows.size(); ++r) {
        ASSERT_EQ(t.rows[r].size(), table_.columns.size());
        for (size_t c = 0; c < table_.columns.size(); ++c) {
            EXPECT_EQ(t.rows[r][c], Expected(table_.rows[r][c])) << "row " << r << ", column " << table_.columns[c].name;
        }
    }
    EXPECT_EQ(read.tables[1]->rows.size(), 3u);
}

TEST_F(JetRoundTrip, MdbExportReadsTheSameValuesInTheSameOrder) {
    // Error output is dropped, so a missing or failing mdb-export shows up as a wrong row count
    // below.
    const std::string out = jettest::RunCommand("LC_ALL=C.UTF-8 mdb-export '" + path_ + "' People 2>/dev/null");
    const auto rows = jettest::ParseCsv(out);
    // The first CSV row is the header, so table row r is found at rows[r + 1].
    ASSERT_EQ(rows.size(), table_.rows.size() + 1);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"ID", "Name", "Age", "Score", "Notes", "Städte"}));
    for (size_t r = 0; r < table_.rows.size(); ++r) {
        ASSERT_EQ(rows[r + 1].size(), table_.columns.size()) << "row " << r;
        for (size_t c = 0; c < table_.columns.size(); ++c) {
            EXPECT_EQ(rows[r + 1][c], ExportText(table_.rows[r][c], table_.columns[c].type))
                << "row " << r << ", column " << table_.columns[c].name;
        }
    }
    EXPECT_EQ(jettest::RunCommand("mdb-count '" + path_ + "' People"), std::to_string(kRows) + "\n");
}

// Each case becomes a table of one column and one row, and BuildDatabase must throw a WriteError
// whose text contains the given fragment.
TEST(JetWriter, RefusesWhatAJet4TableCannotHold) {
    struct Case {
        const char* what;
        jetwriter::Column column;
        Cell value;
        const char* message;
    };
    // The numbers lie one step outside their range: 1 << 31 is 2147483648, and a 16-bit integer
    // ends at -32768. The bytes F0 9F 98 80 encode U+1F600, and C3 is a lead byte without its
    // continuation. The length 3 keeps the NUL inside the string, which would otherwise end at
    // "a".
    const Case cases[] = {
        {"text too long", {"T", ColumnType::Text, 3}, std::string("abcd"), "the text has 4 characters; the column holds 3"},
        {"Long out of range", {"L", ColumnType::Long}, int64_t{1} << 31, "is out of the column's range"},
        {"Integer out of range", {"I", ColumnType::Integer}, int64_t{-32769}, "is out of the column's range"},
        {"fraction in Long", {"L", ColumnType::Long}, 1.5, "a fraction in a whole-number column"},
        {"text in Double", {"D", ColumnType::Double}, std::string("1"), "a text in a number column"},
        {"number in Text", {"T", ColumnType::Text, 10}, int64_t{1}, "a number in a text column"},
        {"beyond U+FFFF", {"M", ColumnType::Memo}, std::string("a\xF0\x9F\x98\x80" "b"), "beyond U+FFFF"},
        {"invalid UTF-8", {"T", ColumnType::Text, 10}, std::string("\xC3"), "not valid UTF-8"},
        {"NUL character", {"T", ColumnType::Text, 10}, std::string("a\0b", 3), "NUL character"},
        {"Text(0)", {"T", ColumnType::Text, 0}, {}, "a Text column holds 1 to 255 characters"},
    };
    for (const Case& c : cases) {
        jetwriter::TableData t{"T", {c.column}, {{c.value}}};
        try {
            jetwriter::BuildDatabase({t});
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const jetwriter::WriteError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
    // Column names that differ only in case count as duplicates, even in a table without rows.
    jetwriter::TableData twice{"T", {{"A", ColumnType::Long}, {"a", ColumnType::Long}}, {}};
    EXPECT_THROW(jetwriter::BuildDatabase({twice}), jetwriter::WriteError);
    // The row has one cell for two columns.
    jetwriter::TableData short_row{"T", {{"A", ColumnType::Long}, {"B", ColumnType::Long}}, {{int64_t{1}}}};
    EXPECT_THROW(jetwriter::BuildDatabase({short_row}), jetwriter::WriteError);
}

// The 150 names come to 5440 characters, or 10880 bytes at two bytes each, against a page of 4096
// bytes.
TEST(JetWriter, ManyColumnsWithLongNamesSpanSeveralDefinitionPages) {
    jetwriter::TableData t;
    t.name = "Wide";
    std::vector<Cell> row;
    for (int c = 0; c < 150; ++c) {
        t.columns.push_back({"A rather long column name, number " + std::to_string(c), ColumnType::Integer});
        // Each cell holds its column's number, so a shifted column would show: the name and the
        // value at index 149 must both say 149.
        row.push_back(int64_t{c});
    }
    t.rows = {row};
    jettest::TempFolder folder;
    jettest::WriteTables(folder.File("wide.mdb"), {t});
    const jet::TablesResult read = jet::ReadTables(folder.File("wide.mdb"), {"Wide"});
    ASSERT_EQ(read.error, "");
    ASSERT_EQ(read.tables[0]->columns.size(), 150u);
    EXPECT_EQ(read.tables[0]->columns[149], "A rather long column name, number 149");
    EXPECT_EQ(read.tables[0]->rows.at(0).at(149), Value::Number(149));
}

}  // namespace
}  // namespace brevik
