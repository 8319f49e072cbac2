/*
 * Splits text held in memory into values separated by commas or line ends, and loads whole files.
 * Each Next call takes one quoted or plain value and then has SkipDelimiter step over the
 * delimiter behind it, so the position rests where the next value begins. The line count advances
 * along with it.
 */
#include "sequential_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace brevik {
namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
}  // namespace

void ValueReader::SkipDelimiter() {
    while (pos_ < data_.size() && IsBlank(data_[pos_])) ++pos_;
    if (pos_ >= data_.size()) return;
    // Only one delimiter is consumed per value, so "a,,b" yields "a", an empty value and "b".
    if (data_[pos_] == ',') {
        ++pos_;
    } else if (data_[pos_] == '\r') {
        ++pos_;
        // CR LF is one line end and counts once.
        if (pos_ < data_.size() && data_[pos_] == '\n') ++pos_;
        ++line_;
    } else if (data_[pos_] == '\n') {
        ++pos_;
        ++line_;
    }
}

std::optional<std::string> ValueReader::Next() {
    while (pos_ < data_.size() && IsBlank(data_[pos_])) ++pos_;
    // No value means the end of the data; an empty field comes back as an empty string instead.
    if (pos_ >= data_.size()) return std::nullopt;
    std::string value;
    if (data_[pos_] == '"') {
        // Commas and line ends inside quotes belong to the value. The next quote always closes it,
        // and without one the value runs to the end of the data.
        const size_t close = data_.find('"', pos_ + 1);
        const size_t end = close == std::string_view::npos ? data_.size() : close;
        value.assign(data_.substr(pos_ + 1, end - pos_ - 1));
        for (char c : value) if (c == '\n') ++line_;
        pos_ = close == std::string_view::npos ? data_.size() : close + 1;
        // Anything between the closing quote and the delimiter is dropped.
        while (pos_ < data_.size() && data_[pos_] != ',' && !IsLineEnd(data_[pos_])) ++pos_;
    } else {
        size_t end = pos_;
        while (end < data_.size() && data_[end] != ',' && !IsLineEnd(data_[end])) ++end;
        size_t last = end;
        while (last > pos_ && IsBlank(data_[last - 1])) --last;
        value.assign(data_.substr(pos_, last - pos_));
        pos_ = end;
    }
    SkipDelimiter();
    return value;
}

// Binary mode leaves line ends untouched for the reader to handle. content is written only on
// success, and error may be null.
bool ReadWholeFile(const std::string& path, std::string* content, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad()) {
        if (error) *error = "read error";
        return false;
    }
    *content = buf.str();
    return true;
}

}  // namespace brevik
