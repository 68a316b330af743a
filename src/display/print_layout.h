#pragma once
// Where a printed image goes on the page: fitted within the margins, as
// large as fits, and centred on the whole paper. Lengths in twips
// (1/1440 inch) unless said otherwise.

#include <string>

#include "settings/settings_file.h"

namespace kuv {

// A margin in twips: × 1440 for "Inches" or "inches", × 1440 / 2.54 for
// "cm", × 1440 / 25.4 for "mm", 0 for any other unit.
double marginTwips(float margin, const std::string& paperUnits);

struct PrintedImageLayout {
    // False when the margins leave no printable width or height.
    bool fits = false;
    double printableWidth = 0, printableHeight = 0;  // twips
    // Device pixels per image cell, and the device position of the image's
    // top-left corner measured from the paper's corner.
    double scale = 0;
    double offsetX = 0, offsetY = 0;
};

// The layout on a page of pageWidth × pageHeight twips printed at `dpi`
// device pixels per inch (the horizontal resolution serves both axes):
// s = px(printable width) / cols, or px(printable height) / rows when the
// height limits; offsets (px(page) − s × cells) / 2.
PrintedImageLayout layoutPrintedImage(double pageWidth, double pageHeight, double dpi,
                                      const PrinterSettings& printer, int cols, int rows);

// The paper in twips: 1440 × inches as whole numbers.
double paperTwips(float inches);

}  // namespace kuv
