// Reading a sequential text file value by value: values are separated by commas
// or line ends, a value may stand in double quotes (which are removed), blanks
// around an unquoted value are dropped, and an empty line is an empty value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brevik {

class ValueReader {
public:
    explicit ValueReader(std::string_view content) : data_(content) {}

    // The next value, or nothing at the end of the data.
    std::optional<std::string> Next();
    bool AtEnd() const { return pos_ >= data_.size(); }
    // 1-based number of the line the next value starts on.
    int Line() const { return line_; }

private:
    void SkipDelimiter();

    std::string_view data_;
    size_t pos_ = 0;
    int line_ = 1;
};

// Reads a whole (small) file into memory; false with a reason when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string* content, std::string* error);

}  // namespace brevik
