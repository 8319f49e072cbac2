#include "wrap_text.h"

#include <cstddef>

namespace brevik {

WrappedText WrapText(const std::string& Text) {
    // Byte offset of every character; a continuation byte belongs to the
    // character before it (a stray one at the start counts on its own).
    std::vector<size_t> starts;
    starts.reserve(Text.size() + 1);
    for (size_t i = 0; i < Text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(Text[i]);
        if ((byte & 0xC0) != 0x80 || starts.empty()) starts.push_back(i);
    }
    const size_t count = starts.size();
    starts.push_back(Text.size());

    WrappedText out;
    auto append = [&](size_t from, size_t to) {   // characters [from, to)
        out.Lines.push_back(Text.substr(starts[from], starts[to] - starts[from]));
        ++out.LineCount;
    };

    size_t pos = 0;   // the rest starts at character pos
    while (pos < count && out.LineCount < INT16_MAX) {
        const size_t rest = count - pos;
        if (rest <= static_cast<size_t>(kWrapWidth)) {
            if (rest >= 2) append(pos, count);
            break;
        }
        size_t cut = kWrapWidth;   // no blank among the first 70: cut after them
        for (size_t k = kWrapWidth; k >= 1; --k) {
            if (Text[starts[pos + k - 1]] == ' ') {
                cut = k;
                break;
            }
        }
        append(pos, pos + cut);
        pos += cut;
    }
    return out;
}

}  // namespace brevik
