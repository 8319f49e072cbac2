// A small writer of Jet 4 (Access 2000) database files.
//
// It writes what libmdb and the mdbtools commands read back exactly: tables of
// Long, Integer, Double, Text and Memo columns, rows in the order given (the
// data pages hold them in that order), empty (NULL) values. No indexes, no
// relationships, no queries: the skills database and the test fixtures need
// none of them.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace brevik::jetwriter {

enum class ColumnType : uint8_t { Long, Integer, Double, Text, Memo };

struct Column {
    std::string name;
    ColumnType type = ColumnType::Long;
    int max_chars = 255;  // Text only: 1 to 255 characters
};

// One value: empty (NULL), a whole number, a floating-point number or a text
// (UTF-8). Whole numbers go to Long, Integer and Double columns, floating-point
// numbers to Double columns only, texts to Text and Memo columns.
using Cell = std::variant<std::monostate, int64_t, double, std::string>;

struct TableData {
    std::string name;
    std::vector<Column> columns;
    std::vector<std::vector<Cell>> rows;
};

struct Options {
    // Memo values of at most this many stored bytes are kept inside the row.
    size_t memo_inline_max = 64;
};

class WriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The whole file as bytes. Throws WriteError when a table or a value cannot be
// stored (a name too long, a text too long for its column, a number out of the
// column's range, a character that Jet 4 text cannot hold, ...).
std::vector<uint8_t> BuildDatabase(const std::vector<TableData>& tables, const Options& options = {});

// Builds the file and writes it to `path` through a temporary file in the same
// folder, so that a failure never leaves a half-written database behind.
void WriteDatabase(const std::string& path, const std::vector<TableData>& tables, const Options& options = {});

}  // namespace brevik::jetwriter
