// The printer: the textual summary's lines with their column stops, and the
// image of the window.
//
// Printouts go to the default printer (CUPS), or into a PDF file when the
// environment variable BREVIK_PRINT_PDF or the per-user setting Print/PdfFile
// names one (the variable wins).
#pragma once

#include <string>
#include <vector>

#include <QString>

#include "platform.h"

class QWidget;

namespace brevik::qt {

inline constexpr const char* kPrintPdfVariable = "BREVIK_PRINT_PDF";

// The PDF file printouts go to; empty when they go to the printer.
QString PdfOutputFile();

// Prints the lines in the printer's default font: a column stop n moves to
// n - 1 average character widths from the left edge of the printable area, or
// to that place on the next line when the text has passed it already. A line
// break inside a text starts a new line; pages follow one another as the
// lines fill them. False, with a sentence saying why, when nothing was printed.
bool PrintTextDocument(const std::vector<PrintLine>& lines, std::string* error);

// Prints the window as it shows on the screen, drawing included, at its size
// on the screen or smaller when it does not fit the page.
bool PrintWidgetImage(QWidget* window, std::string* error);

}  // namespace brevik::qt
