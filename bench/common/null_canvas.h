// A canvas that draws nothing: the floor of the window model on its own.
#pragma once

#include "canvas.h"

namespace brevik::bench {

class NullCanvas : public Canvas {
public:
    void PrintText(int32_t, int32_t, Color, const std::string&) override {}
    void DrawLine(int32_t, int32_t, int32_t, int32_t, Color) override {}
    void Clear() override {}
    int32_t TextHeight() const override { return 13; }
};

}  // namespace brevik::bench
