#pragma once
// Where the grid lines and the scale bar of an image window go. Window
// coordinates are cell units with cell centres at whole numbers: the west
// edge of column 0 is at x = -0.5, the north edge of row 0 at y = -0.5.
// The screen, the printer and the metafile share mapPointToWindow, so a
// grid line lies at the same map coordinate in every output.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "display/view_interaction.h"

namespace kuv {

// The window position of the map point (x, y):
// wx = (x − minX) / cell width − 0.5, wy = (maxY − y) / cell height − 0.5,
// the cell width and height being the extent over cols and rows.
void mapPointToWindow(const MapExtent& e, int cols, int rows, double x, double y, double& wx,
                      double& wy);

// The grid lines: vertical lines at map x = X0 + k·S and horizontal ones at
// y = Y0 + k·S (k = 0, 1, …) strictly inside the extent, as window x and
// window y. A spacing of 0 or less, or one that is not a number, gives no
// lines; at most one line per column (per row) is drawn.
struct GridLines {
    std::vector<double> x;  // window x of each vertical line
    std::vector<double> y;  // window y of each horizontal line
};
GridLines gridLines(double spacing, double originX, double originY, const MapExtent& e, int cols,
                    int rows);

// The grid settings as the window keeps them (spacing, origin x and y,
// colour number); no value when spacing or origin is not a number.
struct GridSettings {
    double spacing = 0, originX = 0, originY = 0;
    std::int32_t colour = 0;
};
std::optional<GridSettings> gridSettings(const std::string& spacing, const std::string& originX,
                                         const std::string& originY, const std::string& colour);

// A colour number (red + 256 × green + 65536 × blue) as its three bytes.
struct Rgb8 {
    std::uint8_t red = 0, green = 0, blue = 0;
};
Rgb8 colourFromNumber(std::int32_t colour);

// The scale bar's layout. Horizontal values are window units (cells), the
// vertical tick length is in pixels of the box.
struct ScaleBarInput {
    std::string length;     // lblUnits.Tag: the bar's length in map units
    std::string divisions;  // lblZero.Tag
    std::string units;      // lblMax.Tag
    std::string corner;     // Line1.Tag "1".."4"
    float gridRes = 0;
    int viewWidthCells = 0, viewHeightCells = 0;
    double scaleLeft = 0, scaleTop = 0;  // the window's left and top edges (cells)
    double windowWidthTwips = 0;         // outer width of the window
    float nonClientWidthPx = 0;
    double boxHeight = 0;       // box height in window units
    double boxHeightPx = 41;    // the box's inner height in pixels
    double zeroLabelWidth = 0;  // label widths in window units
    double maxLabelWidth = 0;
    double unitsLabelWidth = 0;
};
struct ScaleBarLayout {
    double boxWidth = 0;  // the bar plus one screen centimetre
    double x1 = 0, x2 = 0;
    std::vector<double> ticks;  // x of each tick, x1 first, x2 last
    double tickLength = 0;      // pixels
    std::string maxCaption;     // lblMax: the length as a single
    std::string unitsCaption;   // lblUnits: the units
    double zeroLeft = 0, maxLeft = 0, unitsLeft = 0;
    // The box's corner position; no value for a corner outside "1".."4".
    std::optional<double> boxLeft, boxTop;
};
// No value when the length is not a number or the view has no map width.
// Fewer than one division counts as one.
std::optional<ScaleBarLayout> layoutScaleBar(const ScaleBarInput& in);

// Keeps a box of w × h at (left, top) inside the view, left first.
void clampBoxToView(double& left, double& top, double w, double h, double scaleLeft,
                    double scaleTop, double viewWidth, double viewHeight);

}  // namespace kuv
