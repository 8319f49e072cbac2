// The window's persistent drawing: a retained image of the client area that
// the level marks and prerequisite lines are drawn into, and that the widget
// under the skill buttons paints. What is drawn survives repaints and is part
// of any grab (and so any printed image) of the window.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include "canvas.h"

namespace brevik::qt {

class QtCanvas final : public Canvas {
public:
    // Text is printed in the window's font.
    explicit QtCanvas(const QFont& font);

    void PrintText(int32_t x, int32_t y, Color color, const std::string& text) override;
    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Color color) override;
    void Clear() override;
    int32_t TextHeight() const override;

    // Transparent where nothing is drawn.
    const QImage& Image() const { return image_; }
    // Where the image may hold anything but transparent pixels.
    const QRegion& Drawn() const { return drawn_; }
    // The widget that shows the drawing; told to repaint where it changes.
    void SetSurface(QWidget* surface) { surface_ = surface; }

private:
    void Changed(const QRect& area);

    QFont font_;
    QFontMetrics metrics_;
    QImage image_;
    // Where anything has been drawn since the last clear: a clear wipes and
    // repaints only that, not the whole client area and every control over it.
    QRegion drawn_;
    QPointer<QWidget> surface_;
};

}  // namespace brevik::qt
