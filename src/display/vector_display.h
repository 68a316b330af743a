#pragma once
// Displaying a vector file: the names typed in the Display Vector File
// dialog, its drawing options, and the standalone view of a file alone in a
// chart window, sized from the main window and the file's extent.

#include <filesystem>
#include <optional>
#include <string>

#include "display/palette.h"
#include "raster/chart_drawing.h"
#include "vector/vector_file.h"

namespace kuv {

// The vector box: a name without a folder means the working directory;
// ".vtr" is appended unless the name already ends in it (any letter case).
std::filesystem::path vectorDisplayPath(const std::string& text);

// The line width of the width box: the number rounded half to even when it
// is a whole number 0 to 255 after rounding; no value otherwise.
std::optional<int> displayLineWidth(const std::string& text);
// The width as the overlay list stores it: its decimal text, or "" for none.
std::string lineWidthText(std::optional<int> width);

// The standalone view's colour row: nearest(255·(v − lo)/(hi − lo)) (hi is
// the display maximum, raised when equal to lo), limited to the rows
// 0..maxRow of the palette read.
int standaloneColourIndex(double value, double lo, double hi, int maxRow);

// The drawing area of the standalone view (twips): H = percent/100 of the
// main window's outer height less its toolbar strip, and H·|E − W|/|N − S|
// wide. No value when the extent has no width or no height.
struct StandaloneSize {
    double widthTwips = 0, heightTwips = 0;
};
std::optional<StandaloneSize> standaloneSize(const VectorFileHeader& header,
                                             double autoScalePercent, double mainHeightTwips,
                                             double toolbarHeightTwips);

// The chart of a vector file: caption the file name less its extension,
// user scale from the extent (north at the top), every record coloured by
// its value through `palette` (rows as read): points as filled circles of
// radius 2 × pointSize pixels, lines unclosed and unfilled, `lineWidth`
// pixels wide (1 when none or 0). The header must have been checked by
// standaloneSize. A damaged file keeps the records before the damage; the
// reader's warning is shown.
struct StandaloneStyle {
    std::optional<int> lineWidth;
    double pointSize = 1;
};
ChartDrawing standaloneChart(const std::filesystem::path& vectorPath, const StandaloneSize& size,
                             const PaletteColours* palette, int maxRow,
                             const StandaloneStyle& style);

// The message of a file whose extent has no width or no height.
inline constexpr const char* kVectorExtentEmpty =
    "The vector file's extent has no width or no height.";

}  // namespace kuv
