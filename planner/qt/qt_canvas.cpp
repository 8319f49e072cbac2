/*
 * Draws text and lines into one off-screen image and keeps drawn_, the region that may hold ink.
 * PrintText and DrawLine paint first, then pass a bounding rectangle to Changed, which grows the
 * region and asks the surface widget for a repaint. Clear wipes that region alone, so a rectangle
 * reported too small would leave ink behind.
 */
#include "qt_canvas.h"

#include <QPainter>

#include "planner_window.h"
#include "qt_common.h"

namespace brevik::qt {

QtCanvas::QtCanvas(const QFont& font)
    : font_(font), metrics_(font), image_(kClientWidth, kClientHeight, QImage::Format_ARGB32_Premultiplied) {
    // A new QImage holds undefined pixels until it is filled.
    image_.fill(Qt::transparent);
}

void QtCanvas::PrintText(int32_t x, int32_t y, Color color, const std::string& text) {
    const QString s = ToQString(text);
    {
        QPainter p(&image_);
        p.setFont(font_);
        p.setPen(ToQColor(color));
        // Transparent text: only the glyphs are drawn, the background shows between them.
        p.drawText(QPoint(x, y + metrics_.ascent()), s);
    }
    // The ink as well as the advance: a glyph may reach past either end of its advance.
    const QRect advance(x - 1, y, metrics_.horizontalAdvance(s) + 3, metrics_.height());
    const QRect ink = metrics_.boundingRect(s).translated(x, y + metrics_.ascent()).adjusted(-1, -1, 1, 1);
    Changed(advance.united(ink));
}

void QtCanvas::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Color color) {
    {
        QPainter p(&image_);
        p.setPen(QPen(ToQColor(color), 1, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(x1, y1, x2, y2);
    }
    Changed(QRect(QPoint(x1, y1), QPoint(x2, y2)).normalized().adjusted(-1, -1, 1, 1));
}

void QtCanvas::Clear() {
    const QRegion drawn = drawn_;
    drawn_ = QRegion();
    if (drawn.isEmpty()) return;   // transparent already
    {
        QPainter p(&image_);
        // Source mode replaces pixels; under the default blending, painting with transparent would
        // change nothing.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& r : drawn) p.fillRect(r, Qt::transparent);
    }
    if (surface_) surface_->update(drawn);
}

int32_t QtCanvas::TextHeight() const { return metrics_.height(); }

// Clips to the image, so drawing wholly outside it records nothing and triggers no repaint.
void QtCanvas::Changed(const QRect& area) {
    const QRect inside = area.intersected(image_.rect());
    if (inside.isEmpty()) return;
    drawn_ += inside;
    if (surface_) surface_->update(inside);
}

}  // namespace brevik::qt
