// What the Qt side of the planner shares: the window's font, its colours,
// its icon and the conversion of the model's UTF-8 texts.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>
#include <string>

#include "controls.h"

namespace brevik::qt {

// A sans-serif stand-in for the 8.25-point dialog font the window was designed
// with (11 pixels at 96 dpi), narrow enough that every caption fits its control.
QFont WindowFont();

// An (r, g, b) colour as it is, a system colour from the application's palette.
QColor ToQColor(Color c);

inline QString ToQString(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string ToStdString(const QString& s) { return s.toStdString(); }
// Texts of the model end lines with "\r\n"; Qt wants "\n".
QString DisplayText(const std::string& s);

// Our 32 by 32 window icon, drawn here rather than shipped as a file.
QIcon WindowIcon();

}  // namespace brevik::qt
