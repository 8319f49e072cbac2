/*
 * Makes input for the database tests and moves it between memory, disk and other programs. The
 * tables are computed from the sizes asked for alone, so the same call gives the same contents
 * each time. A test can write tables as a database, read the file back as raw bytes, change some
 * of them and write a damaged copy. Files that cannot be read or written and commands that fail
 * raise std::runtime_error, which keeps a broken setup apart from a result of the code under test.
 */
#include "jet_fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/wait.h>

namespace brevik::jettest {

// Rows are built with all eleven values and then cut to the first fields of them, so fields must
// lie between 0 and 11; with 10, Description is missing. Record 50, for example, gets slot 2,
// minimum level 1, 3 credits and record 49 as its first requirement. Records 0 and 1 require
// nothing.
jetwriter::TableData SkillsTable(int records, int fields) {
    using jetwriter::ColumnType;
    jetwriter::TableData t;
    t.name = "Skills";
    const std::vector<jetwriter::Column> all = {
        {"ID", ColumnType::Long},        {"Slot", ColumnType::Integer},    {"Skill", ColumnType::Text, 50},
        {"Race", ColumnType::Text, 10},  {"Specialty", ColumnType::Text, 20}, {"MinLvl", ColumnType::Integer},
        {"Credits", ColumnType::Integer}, {"Req1", ColumnType::Integer},   {"Req2", ColumnType::Integer},
        {"XPTree", ColumnType::Long},    {"Description", ColumnType::Memo}};
    t.columns.assign(all.begin(), all.begin() + fields);
    for (int r = 0; r < records; ++r) {
        const std::vector<jetwriter::Cell> row = {int64_t{r},
                                                  int64_t{r % 48},
                                                  r == 0 ? std::string("None") : "Skill " + std::to_string(r),
                                                  std::string("Human"),
                                                  std::string("Base"),
                                                  int64_t{1 + r % 50},
                                                  int64_t{1 + r % 4},
                                                  int64_t{r > 1 ? r - 1 : 0},
                                                  int64_t{0},
                                                  int64_t{7},
                                                  "Description of skill " + std::to_string(r) + "."};
        t.rows.emplace_back(row.begin(), row.begin() + fields);
    }
    return t;
}

// Row r stands for level r + 2, as there is no row for level 1. The XP grows with both level and
// column: row 1 is level 3 and holds 2 * 2 * 100 * 3 = 1200 in column C3.
jetwriter::TableData XPTreesTable(int rows, int columns) {
    jetwriter::TableData t;
    t.name = "XPTrees";
    t.columns.push_back({"Level", jetwriter::ColumnType::Integer});
    for (int c = 1; c < columns; ++c) t.columns.push_back({"C" + std::to_string(c), jetwriter::ColumnType::Long});
    for (int r = 0; r < rows; ++r) {
        std::vector<jetwriter::Cell> row = {int64_t{r + 2}};
        for (int c = 1; c < columns; ++c) row.push_back(int64_t{(r + 1) * (r + 1) * 100 * c});
        t.rows.push_back(std::move(row));
    }
    return t;
}

void WriteTables(const std::string& path, const std::vector<jetwriter::TableData>& tables) {
    jetwriter::WriteDatabase(path, tables);
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    // istreambuf_iterator hands over the raw bytes; istream_iterator would skip those that look
    // like white space.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string RunCommand(const std::string& command) {
    FILE* p = popen(command.c_str(), "r");
    if (!p) throw std::runtime_error("cannot run: " + command);
    std::string out;
    char buf[65536];
    size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // The output has been read to its end before this waits for the command, which could otherwise
    // block on a full pipe. A command ended by a signal counts as failed too.
    const int status = pclose(p);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("command failed: " + command);
    }
    return out;
}

// Goes through the text one character at a time, and quoted tells whether commas and line ends are
// plain content. Inside quotes a doubled quote gives one quote; outside them a carriage return is
// dropped. An empty line gives a row with one empty field.
std::vector<std::vector<std::string>> ParseCsv(const std::string& s) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    bool any = false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (quoted) {
            if (c == '"' && i + 1 < s.size() && s[i + 1] == '"') {
                field.push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field.push_back(c);
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
            any = true;
        } else if (c == ',') {
            row.push_back(std::move(field));
            field.clear();
        } else if (c == '\n') {
            row.push_back(std::move(field));
            field.clear();
            rows.push_back(std::move(row));
            row.clear();
            any = false;
        } else if (c != '\r') {
            field.push_back(c);
            any = true;
        }
    }
    // Keeps a last row that has no line end. The flag any is needed for a text that ends in an
    // empty quoted field, where field and row are both empty; after a final line end nothing is
    // pending and no row is added.
    if (any || !field.empty() || !row.empty()) {
        row.push_back(std::move(field));
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace brevik::jettest
