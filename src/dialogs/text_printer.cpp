/*
 * Prints text in one pass: choose the printer, set its paper and resolution, open a painter on it,
 * lay the text out in the printer's pixels and draw page by page. The settings come from a
 * replaceable source that lives for the whole process, though printTextPages itself uses just the
 * settings passed to it. Each failure it detects shows a message and returns a result with printed
 * false and pages 0.
 */
#include "dialogs/text_printer.h"

#include <memory>

#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "dialogs/child_windows.h"
#include "host/host.h"
#include "raster/message_texts.h"

namespace kuv::gui {

namespace {

TextPrintSettingsSource& source() {
    static TextPrintSettingsSource instance;
    return instance;
}

void reportFailure(const std::string& text) {
    host().message(MessageIcon::Exclamation, kTitleError, text);
}

}  // namespace

void setTextPrintSettingsSource(TextPrintSettingsSource s) {
    source() = std::move(s);
}

TextPrintSettings currentTextPrintSettings() {
    return source() ? source()() : TextPrintSettings{};
}

TextPrintResult printTextPages(const std::string& text, const TextPrintSettings& s,
                               QPrinter* target) {
    TextPrintResult result;
    // Owns the printer made here and stays null when the caller passes a target, which the caller
    // keeps. It is declared before the painter so that the painter is destroyed first, while its
    // device still exists.
    std::unique_ptr<QPrinter> own;
    QPrinter* printer = target;
    if (!printer) {
        const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
        if (printers.isEmpty()) {
            reportFailure("No printer is installed.");
            return result;
        }
        own = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer = own.get();
        // The last installed printer of that name; none keeps the default.
        QString chosen;
        for (const QPrinterInfo& info : printers)
            if (info.printerName() == fromBytes(s.printerName)) chosen = info.printerName();
        if (!chosen.isEmpty()) printer->setPrinterName(chosen);
    }

    switch (paperChoiceOf(s.paperSize)) {
        case PaperChoice::Letter:
            printer->setPageSize(QPageSize(QPageSize::Letter));
            break;
        case PaperChoice::Legal:
            printer->setPageSize(QPageSize(QPageSize::Legal));
            break;
        case PaperChoice::Unchanged:
            break;
    }
    // Paper size and resolution have to be set before the painter begins, because Qt fixes them
    // for the print job at that point. An unknown quality leaves the resolution as it was.
    if (auto dpi = printQualityDpi(s.printQuality)) printer->setResolution(*dpi);

    QPainter painter;
    if (!painter.begin(printer)) {
        reportFailure("The printer could not start printing.");
        return result;
    }
    QFont font("Times New Roman");
    font.setPointSizeF(12);
    painter.setFont(font);
    // Measuring against the printer gives widths and heights in its pixels, the unit of the page
    // rectangle; screen metrics would break the lines in the wrong places.
    const QFontMetricsF metrics(font, printer);

    // Device pixels from the top-left corner of the printable area.
    const QRectF printable = printer->pageRect(QPrinter::DevicePixel);
    // The margins are scaled by the resolution the printer reports, not the one asked for, so they
    // match the page rectangle. Half an inch at 1200 dpi becomes 600 pixels.
    const PageFrame frame =
        pageFrameOf(printable.width(), printable.height(), s, printer->resolution());
    const auto pages =
        layoutTextPages(text, frame, metrics.height(), [&metrics](std::string_view word) {
            return metrics.horizontalAdvance(
                QString::fromLatin1(word.data(), static_cast<qsizetype>(word.size())));
        });

    for (std::size_t p = 0; p < pages.size(); ++p) {
        // Beginning the painter already opened the first page, so a new one is requested only from
        // the second on.
        if (p > 0 && !printer->newPage()) {
            painter.end();
            reportFailure("The printer could not start a new page.");
            return result;
        }
        // A placed word's y is the top of its line, while drawText expects the baseline; adding
        // the ascent moves from one to the other.
        for (const PlacedWord& w : pages[p].words)
            painter.drawText(QPointF(w.x, w.y + metrics.ascent()), fromBytes(w.text));
    }
    // The document is complete only once the painter has ended, so success is recorded after this
    // check.
    if (!painter.end()) {
        reportFailure("The printer did not take the document.");
        return result;
    }
    result.printed = true;
    result.pages = static_cast<int>(pages.size());
    return result;
}

}  // namespace kuv::gui
