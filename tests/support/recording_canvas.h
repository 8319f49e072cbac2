// A Canvas that records what is drawn since the last clear.
#pragma once

#include <string>
#include <vector>

#include "canvas.h"

namespace brevik::testing {

struct DrawOp {
    enum class Kind { Text, Line } kind = Kind::Text;
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;   // text: (x1, y1) is its top-left corner
    Color color;
    std::string text;
    // Member-wise equality works for both kinds because the fields a kind doesn't use keep fixed
    // values: a text op has x2 = y2 = 0, a line op has an empty text.
    bool operator==(const DrawOp&) const = default;
};

class RecordingCanvas : public Canvas {
public:
    // A fixed height that depends on no font, so text positions worked out from it are the same on
    // any machine.
    static constexpr int32_t kTextHeight = 13;

    void PrintText(int32_t x, int32_t y, Color color, const std::string& text) override {
        ops.push_back({DrawOp::Kind::Text, x, y, 0, 0, color, text});
    }
    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Color color) override {
        ops.push_back({DrawOp::Kind::Line, x1, y1, x2, y2, color, {}});
    }
    // Forgets the recorded ops but counts the call, so a test can tell a cleared and redrawn
    // canvas from one drawn once.
    void Clear() override {
        ops.clear();
        ++clears;
    }
    int32_t TextHeight() const override { return kTextHeight; }

    std::vector<DrawOp> ops;
    int clears = 0;
};

inline DrawOp TextOp(int32_t x, int32_t y, Color c, std::string text) {
    return {DrawOp::Kind::Text, x, y, 0, 0, c, std::move(text)};
}
inline DrawOp LineOp(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Color c = kBlack) {
    return {DrawOp::Kind::Line, x1, y1, x2, y2, c, {}};
}

}  // namespace brevik::testing
