// Cutting a skill description into the lines of the printed summary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brevik {

inline constexpr int kWrapWidth = 70;

// Lines 1..LineCount are Lines[0]..Lines[LineCount - 1].
struct WrappedText {
    int16_t LineCount = 0;
    std::vector<std::string> Lines;
};

// Cuts the text into lines of at most 70 characters, each ending after the last
// blank among its first 70 characters, or after 70 characters when there is no
// blank. A last piece of one character is dropped. Characters are counted as
// UTF-8 code points, so a line never splits a character; blanks and line
// breaks are kept as they are. A text too long for 32767 lines stops there.
WrappedText WrapText(const std::string& Text);

}  // namespace brevik
