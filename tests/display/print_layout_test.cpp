// Where a printed image lands on the page.

#include <gtest/gtest.h>

#include "display/print_layout.h"

namespace kuv {
namespace {

// The sizes go left, right, top, bottom and are read in the unit that `units` names.
PrinterSettings margins(const char* units, float left, float right, float top, float bottom) {
    PrinterSettings p;
    p.paperUnits = units;
    p.leftMargin = left;
    p.rightMargin = right;
    p.topMargin = top;
    p.bottomMargin = bottom;
    return p;
}

// At 600 dpi an 8.5 by 11 inch page is 5100 by 6600 dots. One-inch margins leave 3900 by 5400, so
// a 2000 by 1000 image is scaled by the smaller of 3900/2000 = 1.95 and 5400/1000 = 5.4. The
// resulting 3900 by 1950 is centred on the whole page: (5100 - 3900) / 2 = 600 and (6600 - 1950) /
// 2 = 2325.
TEST(PrintLayout, FitsWithinTheMarginsAndCentresOnThePaper) {
    struct Case {
        const char* name;
        PrinterSettings printer;
        double pageW, pageH, dpi;
        int cols, rows;
        double scale, offX, offY;
    };
    const double letterW = paperTwips(8.5f), letterH = paperTwips(11.0f);
    const std::vector<Case> cases{
        {"inches", margins("Inches", 1, 1, 1, 1), letterW, letterH, 600, 2000, 1000, 1.95, 600,
         2325},
        {"lower-case inches", margins("inches", 1, 1, 1, 1), letterW, letterH, 600, 2000, 1000,
         1.95, 600, 2325},
        // 2.54 cm and 25.4 mm are the same inch.
        {"cm", margins("cm", 2.54f, 2.54f, 2.54f, 2.54f), letterW, letterH, 600, 2000, 1000, 1.95,
         600, 2325},
        {"mm", margins("mm", 25.4f, 25.4f, 25.4f, 25.4f), letterW, letterH, 600, 2000, 1000, 1.95,
         600, 2325},
        // An unknown unit gives no margins: the whole width.
        {"unknown unit", margins("furlongs", 1, 1, 1, 1), letterW, letterH, 600, 2000, 1000, 2.55,
         0, 2025},
        // Unequal margins limit the size but do not move the image.
        {"unequal", margins("Inches", 2, 0, 1, 1), letterW, letterH, 600, 2000, 1000, 1.95, 600,
         2325},
        // A tall image is limited by the height.
        {"height limits", margins("Inches", 1, 1, 1, 1), letterW, letterH, 600, 100, 1000, 5.4,
         2280, 600},
        {"A4 named, 8 by 11", margins("Inches", 0, 0, 0, 0), paperTwips(8), paperTwips(11), 300,
         800, 100, 3, 0, 1500},
    };
    for (const Case& k : cases) {
        const PrintedImageLayout l =
            layoutPrintedImage(k.pageW, k.pageH, k.dpi, k.printer, k.cols, k.rows);
        ASSERT_TRUE(l.fits) << k.name;
        // Margins are floats and 2.54f is not exactly 2.54, so the results are compared with a
        // tolerance.
        EXPECT_NEAR(l.scale, k.scale, 1e-6) << k.name;
        EXPECT_NEAR(l.offsetX, k.offX, 1e-3) << k.name;
        EXPECT_NEAR(l.offsetY, k.offY, 1e-3) << k.name;
    }
}

// Margins of 5 + 4 exceed the 8.5 inch width, 6 + 5 use up exactly the 11 inch height, and 30 cm
// is about 11.8 inches. A page with nothing left is refused just like an overdrawn one.
TEST(PrintLayout, MarginsThatLeaveNoRoomAreRefused) {
    for (const PrinterSettings& p : {margins("Inches", 5, 4, 1, 1), margins("Inches", 1, 1, 6, 5),
                                     margins("cm", 30, 0, 0, 0)}) {
        EXPECT_FALSE(layoutPrintedImage(paperTwips(8.5f), paperTwips(11), 600, p, 10, 10).fits);
    }
    // A twip is 1/1440 inch. Spelling matters: "INCHES" gives 0, although "Inches" and "inches"
    // both work above.
    EXPECT_DOUBLE_EQ(marginTwips(1, "cm"), 1440.0 / 2.54);
    EXPECT_DOUBLE_EQ(marginTwips(1, "mm"), 1440.0 / 25.4);
    EXPECT_DOUBLE_EQ(marginTwips(1, "INCHES"), 0);
    EXPECT_DOUBLE_EQ(paperTwips(8.5f), 12240);
}

}  // namespace
}  // namespace kuv
