/*
 * Converts margins to twips and finds the largest scale at which an image fits between them, then
 * centres it on the paper.
 */
#include "display/print_layout.h"

#include <cmath>

namespace kuv {

double marginTwips(float margin, const std::string& units) {
    const double m = margin;
    if (units == "Inches" || units == "inches") return m * 1440.0;
    if (units == "cm") return m * 1440.0 / 2.54;
    if (units == "mm") return m * 1440.0 / 25.4;
    return 0.0;
}

double paperTwips(float inches) {
    return std::nearbyint(1440.0 * static_cast<double>(inches));
}

PrintedImageLayout layoutPrintedImage(double pageWidth, double pageHeight, double dpi,
                                      const PrinterSettings& p, int cols, int rows) {
    PrintedImageLayout l;
    const std::string& u = p.paperUnits;
    l.printableWidth = pageWidth - marginTwips(p.rightMargin, u) - marginTwips(p.leftMargin, u);
    l.printableHeight = pageHeight - marginTwips(p.topMargin, u) - marginTwips(p.bottomMargin, u);
    // Negated comparisons also turn down a NaN size or dpi; fits then stays false.
    if (!(l.printableWidth > 0) || !(l.printableHeight > 0) || cols <= 0 || rows <= 0 || !(dpi > 0))
        return l;
    auto px = [dpi](double twips) { return twips * dpi / 1440.0; };
    l.scale = px(l.printableWidth) / cols;
    // On 12240 × 15840 twips with one-inch margins at 600 dpi, 100 × 200 cells first get 3900 /
    // 100 = 39, but 39 × 200 exceeds 5400, so the scale becomes 27 and the offsets 1200 and 600.
    if (l.scale * rows > px(l.printableHeight)) l.scale = px(l.printableHeight) / rows;
    l.offsetX = (px(pageWidth) - l.scale * cols) / 2.0;
    l.offsetY = (px(pageHeight) - l.scale * rows) / 2.0;
    l.fits = true;
    return l;
}

}  // namespace kuv
