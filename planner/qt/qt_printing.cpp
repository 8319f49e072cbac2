#include "qt_printing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSettings>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <memory>

#include "planner_window.h"
#include "qt_common.h"

namespace brevik::qt {
namespace {

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// A printer on the default printer or on the PDF file; nothing (and the
// reason) when there is neither. A QPrinter made without a printer would
// quietly become a PDF printer with no file, so the default printer is
// looked up first.
std::unique_ptr<QPrinter> MakePrinter(const QString& documentName, std::string* error) {
    const QString pdf = PdfOutputFile();
    std::unique_ptr<QPrinter> printer;
    if (!pdf.isEmpty()) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
    } else {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull()) {
            SetError(error, "No printer is installed. Add a printer in the system's printer settings, or name a PDF "
                            "file in the setting Print/PdfFile to print into that file.");
            return nullptr;
        }
        printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
    printer->setDocName(documentName);
    printer->setCreator(QStringLiteral("Zeth Brevik"));
    return printer;
}

std::string WhereTo(const QPrinter& printer) {
    if (printer.outputFormat() == QPrinter::PdfFormat) return "the PDF file \"" + ToStdString(printer.outputFileName()) + "\"";
    return "the printer \"" + ToStdString(printer.printerName()) + "\"";
}

bool Begin(QPainter& painter, QPrinter& printer, std::string* error) {
    if (painter.begin(&printer)) return true;
    SetError(error, "Nothing could be printed on " + WhereTo(printer) + ".");
    return false;
}

bool Finish(QPainter& painter, QPrinter& printer, std::string* error) {
    const bool ended = painter.end();
    if (!ended || printer.printerState() == QPrinter::Error) {
        SetError(error, "Printing on " + WhereTo(printer) + " failed.");
        return false;
    }
    return true;
}

}  // namespace

QString PdfOutputFile() {
    const QString fromEnvironment = qEnvironmentVariable(kPrintPdfVariable);
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    // The planner's per-user settings, as the platform reads them.
    const QString app = QString::fromLatin1(kSettingsApp);
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, app, app);
    return settings.value(QStringLiteral("Print/PdfFile")).toString();
}

bool PrintTextDocument(const std::vector<PrintLine>& lines, std::string* error) {
    std::unique_ptr<QPrinter> printer = MakePrinter(QStringLiteral("Zeth Brevik textual summary"), error);
    if (!printer) return false;
    QPainter painter;
    if (!Begin(painter, *printer, error)) return false;

    // The printer's own font; a column is its average character width.
    const QFontMetricsF metrics(painter.font(), printer.get());
    const qreal column = metrics.averageCharWidth();
    const qreal lineHeight = metrics.lineSpacing();
    const qreal pageHeight = printer->height();
    qreal baseline = metrics.ascent();
    qreal x = 0;
    bool pageFailed = false;

    auto newLine = [&] {
        x = 0;
        baseline += lineHeight;
        if (baseline + metrics.descent() > pageHeight) {
            if (!printer->newPage()) pageFailed = true;
            baseline = metrics.ascent();
        }
    };
    auto print = [&](const QString& text) {
        if (text.isEmpty()) return;
        painter.drawText(QPointF(x, baseline), text);
        x += metrics.horizontalAdvance(text);
    };

    for (const PrintLine& line : lines) {
        for (const PrintItem& item : line) {
            if (item.column > 0) {
                const qreal stop = (item.column - 1) * column;
                if (x > stop + 0.01) newLine();   // past the stop: it is on the next line
                x = stop;
            }
            // A line break in a text goes on at the left edge of the next line.
            QString text = ToQString(item.text);
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            const QStringList parts = text.split(QLatin1Char('\n'));
            for (qsizetype i = 0; i < parts.size(); ++i) {
                if (i > 0) newLine();
                print(parts[i]);
            }
        }
        newLine();
        if (pageFailed) break;
    }
    if (pageFailed) {
        painter.end();
        SetError(error, "Printing on " + WhereTo(*printer) + " failed at a new page.");
        return false;
    }
    return Finish(painter, *printer, error);
}

bool PrintWidgetImage(QWidget* window, std::string* error) {
    if (!window) {
        SetError(error, "There is no window to print.");
        return false;
    }
    const QPixmap image = window->grab();
    std::unique_ptr<QPrinter> printer = MakePrinter(QStringLiteral("Zeth Brevik window"), error);
    if (!printer) return false;
    QPainter painter;
    if (!Begin(painter, *printer, error)) return false;

    // The size it has on the screen, shrunk to the page when it is larger.
    const QSizeF size = image.deviceIndependentSize();
    const qreal screenDpi = window->logicalDpiX() > 0 ? window->logicalDpiX() : 96;
    qreal scale = printer->resolution() / screenDpi;
    if (size.width() > 0 && size.height() > 0) {
        scale = std::min({scale, printer->width() / size.width(), printer->height() / size.height()});
    }
    // A screen image is text and lines: kept exact rather than as a JPEG.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    painter.drawPixmap(QRectF(QPointF(0, 0), size * scale), image, QRectF(image.rect()));
    return Finish(painter, *printer, error);
}

}  // namespace brevik::qt
