/*
 * Turns CSV text into a typed table in two passes: the text is first split into records of raw
 * fields, then the first record becomes the columns and the later ones become rows. Each field
 * keeps whether it was quoted, because the second pass needs that to tell NULL from an empty text.
 * Problems are thrown as WriteError carrying the source name and a line, and no partial table is
 * returned. Number ranges are left to the database writer, which knows the stored widths.
 */
#include "csv_table.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <vector>

namespace brevik::jetwriter {
namespace {

struct Field {
    std::string text;
    // Kept because the text alone cannot tell an unquoted empty field from a quoted one, and
    // ParseCell treats them differently in text columns.
    bool quoted = false;
};

struct Record {
    std::vector<Field> fields;
    size_t line = 0;  // where the record starts, from 1
};

std::vector<Record> SplitRecords(std::string_view s, const std::string& source) {
    std::vector<Record> records;
    size_t i = 0;
    size_t line = 1;
    if (s.substr(0, 3) == "\xEF\xBB\xBF") i = 3;  // a UTF-8 byte order mark
    // Each turn reads one record. A line break at the very end of the text adds no further record,
    // while a comma at the end still adds an empty last field.
    while (i < s.size()) {
        Record rec;
        rec.line = line;
        while (true) {
            Field f;
            if (i < s.size() && s[i] == '"') {
                f.quoted = true;
                ++i;
                while (true) {
                    if (i >= s.size()) {
                        throw WriteError(source + ", line " + std::to_string(rec.line) + ": a quoted field is not closed");
                    }
                    if (s[i] == '"') {
                        // A doubled quote stands for one quote character, so "a""b" is read as
                        // a"b; a single one closes the field.
                        if (i + 1 < s.size() && s[i + 1] == '"') {
                            f.text.push_back('"');
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    // Line breaks inside quotes belong to the field but still count, so that later
                    // messages name the right line.
                    if (s[i] == '\n') ++line;
                    f.text.push_back(s[i++]);
                }
                if (i < s.size() && s[i] != ',' && s[i] != '\n' && s[i] != '\r') {
                    throw WriteError(source + ", line " + std::to_string(line) + ": text after a closing quote");
                }
            } else {
                while (i < s.size() && s[i] != ',' && s[i] != '\n' && s[i] != '\r') {
                    if (s[i] == '"') {
                        throw WriteError(source + ", line " + std::to_string(line) + ": a quote inside an unquoted field");
                    }
                    f.text.push_back(s[i++]);
                }
            }
            rec.fields.push_back(std::move(f));
            if (i < s.size() && s[i] == ',') {
                ++i;
                continue;
            }
            // CR LF is taken as one line ending, and a lone CR or LF also ends the record.
            if (i < s.size() && s[i] == '\r') ++i;
            if (i < s.size() && s[i] == '\n') {
                ++i;
                ++line;
            }
            break;
        }
        // A blank line parses as one unquoted empty field and is dropped, in one-column tables
        // too. A line holding just "" is kept as a row with an empty text.
        const bool blank = rec.fields.size() == 1 && !rec.fields[0].quoted && rec.fields[0].text.empty();
        if (!blank) records.push_back(std::move(rec));
    }
    return records;
}

Column ParseHeader(const Field& f, const std::string& where) {
    // The last colon separates name and type, so the name may hold colons: a:b:Long is a Long
    // column called a:b.
    const size_t colon = f.text.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        throw WriteError(where + ": a column header is written \"Name:Type\", not \"" + f.text + "\"");
    }
    Column c;
    c.name = f.text.substr(0, colon);
    const std::string type = f.text.substr(colon + 1);
    if (type == "Long") c.type = ColumnType::Long;
    else if (type == "Integer") c.type = ColumnType::Integer;
    else if (type == "Double") c.type = ColumnType::Double;
    else if (type == "Memo") c.type = ColumnType::Memo;
    else if (type.rfind("Text(", 0) == 0 && type.size() > 6 && type.back() == ')') {
        c.type = ColumnType::Text;
        // Text(50) has 8 characters; skipping the 5 of the prefix and leaving out the closing
        // bracket takes the 2 in between, 50. The size test before it keeps Text() out, which then
        // fails as an unknown type.
        const std::string n = type.substr(5, type.size() - 6);
        int chars = 0;
        const auto [p, ec] = std::from_chars(n.data(), n.data() + n.size(), chars);
        // The number must use up the whole string, so 50x is refused although its first digits
        // parse.
        if (ec != std::errc{} || p != n.data() + n.size() || chars < 1 || chars > 255) {
            throw WriteError(where + ": Text(n) takes 1 to 255 characters, not \"" + n + "\"");
        }
        c.max_chars = chars;
    } else {
        throw WriteError(where + ": unknown column type \"" + type + "\" (Long, Integer, Double, Text(n) or Memo)");
    }
    return c;
}

Cell ParseCell(const Column& col, const Field& f, const std::string& where) {
    if (col.type == ColumnType::Text || col.type == ColumnType::Memo) {
        if (!f.quoted && f.text.empty()) return {};
        return f.text;
    }
    // In number columns an empty field is NULL whether quoted or not, since there is no empty
    // number.
    if (f.text.empty()) return {};
    const char* b = f.text.data();
    const char* e = b + f.text.size();
    if (col.type == ColumnType::Double) {
        int64_t whole = 0;
        // Whole numbers stay int64_t here and are converted on encoding. Input such as 7.5 or 1e3,
        // or an integer too large for int64_t, fails this attempt and is parsed as a double.
        if (auto [p, ec] = std::from_chars(b, e, whole); ec == std::errc{} && p == e) return whole;
        double d = 0;
        if (auto [p, ec] = std::from_chars(b, e, d); ec == std::errc{} && p == e) return d;
        throw WriteError(where + ": \"" + f.text + "\" is not a number");
    }
    int64_t whole = 0;
    // 3.0 is refused in a whole-number column because parsing stops at the point. Whether the
    // value fits 16 or 32 bits is checked in EncodeCell.
    if (auto [p, ec] = std::from_chars(b, e, whole); ec == std::errc{} && p == e) return whole;
    throw WriteError(where + ": \"" + f.text + "\" is not a whole number");
}

}  // namespace

TableData ParseCsvTable(std::string_view text, const std::string& table_name, const std::string& source) {
    const std::vector<Record> records = SplitRecords(text, source);
    if (records.empty()) throw WriteError(source + ": the file has no header line");
    TableData t;
    t.name = table_name;
    for (const Field& f : records[0].fields) t.columns.push_back(ParseHeader(f, source + ", line 1"));
    for (size_t r = 1; r < records.size(); ++r) {
        const Record& rec = records[r];
        const std::string where = source + ", line " + std::to_string(rec.line);
        // The counts must match exactly; short rows are not filled up with NULL. This also keeps
        // the column index below within the record.
        if (rec.fields.size() != t.columns.size()) {
            throw WriteError(where + ": " + std::to_string(rec.fields.size()) + " fields for " +
                             std::to_string(t.columns.size()) + " columns");
        }
        std::vector<Cell> row;
        row.reserve(t.columns.size());
        for (size_t c = 0; c < t.columns.size(); ++c) {
            row.push_back(ParseCell(t.columns[c], rec.fields[c], where + ", column \"" + t.columns[c].name + "\""));
        }
        t.rows.push_back(std::move(row));
    }
    return t;
}

TableData ReadCsvTable(const std::string& path, const std::string& table_name) {
    // Binary mode hands the bytes over unchanged, so line endings are dealt with in SplitRecords
    // alone.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw WriteError("cannot read \"" + path + "\"");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw WriteError("cannot read \"" + path + "\"");
    return ParseCsvTable(text, table_name, path);
}

}  // namespace brevik::jetwriter
