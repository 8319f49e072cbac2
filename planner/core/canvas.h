// The window's persistent drawing: level marks and prerequisite lines.
//
// The window keeps the current position and fore colour itself (so they can be
// observed); a Canvas only carries out the drawing.
#pragma once

#include <cstdint>
#include <string>

#include "controls.h"

namespace brevik {

class Canvas {
public:
    virtual ~Canvas() = default;
    // Prints one line of text with its top-left corner at (x, y).
    virtual void PrintText(int32_t x, int32_t y, Color color, const std::string& text) = 0;
    // A solid line, 1 pixel wide, from (x1, y1) to (x2, y2).
    virtual void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Color color) = 0;
    // Clears the whole drawing.
    virtual void Clear() = 0;
    // Height of one line of text in the window's font, in pixels.
    virtual int32_t TextHeight() const = 0;
};

}  // namespace brevik
