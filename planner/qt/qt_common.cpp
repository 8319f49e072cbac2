#include "qt_common.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace brevik::qt {

QFont WindowFont() {
    QFont font;
    // Helvetica-metric faces first: their widths come closest to the designed font.
    font.setFamilies({QStringLiteral("Nimbus Sans"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("Helvetica"), QStringLiteral("DejaVu Sans Condensed")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    // Slightly narrowed: at full width "Description:" and "Prereqs:" overrun their labels by a pixel.
    font.setStretch(97);
    font.setWeight(QFont::Normal);
    return font;
}

QColor ToQColor(Color c) {
    const QPalette palette = QApplication::palette();
    switch (c.system) {
    case Color::System::None: return QColor(c.r, c.g, c.b);
    case Color::System::ButtonFace: return palette.color(QPalette::Button);
    case Color::System::WindowText: return palette.color(QPalette::WindowText);
    case Color::System::ControlText: return palette.color(QPalette::ButtonText);
    case Color::System::Menu: return QColor(224, 224, 224);   // no palette role for it: a light grey
    }
    return QColor(c.r, c.g, c.b);
}

QString DisplayText(const std::string& s) {
    QString text = ToQString(s);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QIcon WindowIcon() {
    // A little skill tree: three nodes joined to a root, on a dark tile.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(24, 70, 96));
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 5, 5);
    p.setPen(QPen(QColor(230, 230, 230), 2));
    const QPointF root(16, 25), left(8, 9), mid(16, 7), right(24, 9);
    for (const QPointF& leaf : {left, mid, right}) p.drawLine(root, leaf);
    p.setPen(QPen(QColor(20, 20, 20), 1));
    p.setBrush(QColor(240, 190, 60));
    p.drawEllipse(root, 4, 4);
    p.setBrush(QColor(90, 200, 120));
    for (const QPointF& leaf : {left, mid, right}) p.drawEllipse(leaf, 3.5, 3.5);
    p.end();
    return QIcon(pixmap);
}

}  // namespace brevik::qt
