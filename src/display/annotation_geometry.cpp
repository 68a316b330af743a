/*
 * Places grid lines and a scale bar in window coordinates and parses the text settings behind
 * them. gridSettings turns texts into numbers; gridLines lists the map values inside the extent
 * and sends each through mapPointToWindow; layoutScaleBar derives box, bar, ticks and label
 * positions from the view and window sizes. No state is kept between calls, and unusable numbers
 * give an empty optional or no lines.
 */
#include "display/annotation_geometry.h"

#include <algorithm>
#include <cmath>

#include "display/display_numbers.h"
#include "raster/number_text.h"

namespace kuv {

// Rows count down from maxY. With minX 0, maxX 3000 and 100 columns a cell is 30 wide, so x = 45
// gives 1.5 - 0.5 = 1, the centre of column 1. A zero cell size yields -0.5 instead of a division
// by zero.
void mapPointToWindow(const MapExtent& e, int cols, int rows, double x, double y, double& wx,
                      double& wy) {
    const double cellW = cols > 0 ? (e.maxX - e.minX) / cols : 0.0;
    const double cellH = rows > 0 ? (e.maxY - e.minY) / rows : 0.0;
    wx = cellW != 0 ? (x - e.minX) / cellW - 0.5 : -0.5;
    wy = cellH != 0 ? (e.maxY - y) / cellH - 0.5 : -0.5;
}

namespace {

// Map values origin + k·s strictly between lo and hi, k ≥ 0, at most `cap`.
std::vector<double> series(double origin, double s, double lo, double hi, int cap) {
    std::vector<double> out;
    if (!(s > 0) || !std::isfinite(s) || !std::isfinite(origin) || cap <= 0) return out;
    // The first k whose line lies east of (above) lo, counted by index so
    // that a far origin costs nothing and no error accumulates.
    double k0 = 0;
    // The + 1 keeps the bound strict: with origin 0, s 1000 and lo 3000 the quotient is 3 and k0
    // becomes 4. The loops below correct k0 where rounding in the division left it off.
    if (origin <= lo) k0 = std::floor((lo - origin) / s) + 1.0;
    while (k0 > 0 && origin + (k0 - 1) * s > lo) k0 -= 1.0;
    while (origin + k0 * s <= lo) k0 += 1.0;
    for (double k = k0; static_cast<int>(out.size()) < cap; k += 1.0) {
        const double v = origin + k * s;
        if (!(v < hi)) break;
        out.push_back(v);
    }
    return out;
}

}  // namespace

GridLines gridLines(double spacing, double originX, double originY, const MapExtent& e, int cols,
                    int rows) {
    GridLines g;
    double wx = 0, wy = 0;
    for (double x : series(originX, spacing, e.minX, e.maxX, cols)) {
        mapPointToWindow(e, cols, rows, x, e.maxY, wx, wy);
        g.x.push_back(wx);
    }
    for (double y : series(originY, spacing, e.minY, e.maxY, rows)) {
        mapPointToWindow(e, cols, rows, e.minX, y, wx, wy);
        g.y.push_back(wy);
    }
    return g;
}

std::optional<GridSettings> gridSettings(const std::string& spacing, const std::string& originX,
                                         const std::string& originY, const std::string& colour) {
    auto s = display::parseSingle(spacing);
    auto x = display::parseSingle(originX);
    auto y = display::parseSingle(originY);
    if (!s || !x || !y) return std::nullopt;
    GridSettings g;
    g.spacing = *s;
    g.originX = *x;
    g.originY = *y;
    auto k = display::parseDisplayNumber(colour);
    if (k) {
        double r = display::roundEven(*k);
        // The range test must precede the cast, which is undefined for values outside 32 bits. A
        // colour that fails leaves 0 and does not reject the grid.
        if (r >= -2147483648.0 && r <= 2147483647.0) g.colour = static_cast<std::int32_t>(r);
    }
    return g;
}

Rgb8 colourFromNumber(std::int32_t colour) {
    // Unsigned, so shifting a negative number is well defined; the top byte is dropped. 33023
    // gives red 255, green 128, blue 0.
    const auto u = static_cast<std::uint32_t>(colour);
    return {static_cast<std::uint8_t>(u & 0xFF), static_cast<std::uint8_t>((u >> 8) & 0xFF),
            static_cast<std::uint8_t>((u >> 16) & 0xFF)};
}

std::optional<ScaleBarLayout> layoutScaleBar(const ScaleBarInput& in) {
    auto length = display::parseSingle(in.length);
    if (!length) return std::nullopt;
    const double L = *length;
    int divisions = 1;
    if (auto d = display::parseDisplayNumber(in.divisions)) {
        double r = display::roundEven(*d);
        if (r >= 1 && r <= 32767) divisions = static_cast<int>(r);
    }
    const double scaleWidth = in.viewWidthCells;
    const double M = static_cast<double>(in.gridRes) * in.viewWidthCells;
    // The client width in centimetres.
    const double C = in.windowWidthTwips / 1440.0 * 2.54 -
                     static_cast<double>(in.nonClientWidthPx) * 15.0 / 1440.0 * 2.54;
    if (!(M > 0) || !(C > 0)) return std::nullopt;
    // Map units per screen centimetre: 1440 twips make an inch, and a pixel counts as 15 twips.
    const double P = M / C;

    ScaleBarLayout s;
    // With 400 cells, M = 12000, P = 600 and L = 3000 the box is 400 * 3600 / 12000 = 120 wide, B
    // is 100, and centring puts x1 at 10 and x2 at 110.
    s.boxWidth = scaleWidth * (L + P) / M;
    const double B = scaleWidth * L / M;
    s.x1 = s.boxWidth / 2.0 - B / 2.0;
    s.x2 = s.x1 + B;
    s.tickLength = in.boxHeightPx > 0 ? 20.0 * (11.0 / in.boxHeightPx) : 0.0;
    const double d = B / divisions;
    // The last tick takes x2 itself, so accumulated rounding cannot leave it short of the bar's
    // end.
    for (int i = 0; i <= divisions; ++i) s.ticks.push_back(i == divisions ? s.x2 : s.x1 + i * d);
    s.unitsCaption = in.units;
    s.unitsLeft = s.boxWidth / 2.0 - in.unitsLabelWidth / 2.0;
    s.zeroLeft = s.x1 - in.zeroLabelWidth / 2.0;
    s.maxCaption = formatSingle(*length);
    s.maxLeft = s.x2 - in.maxLabelWidth / 2.0;

    const double right = in.scaleLeft + in.viewWidthCells - s.boxWidth;
    const double bottom = in.scaleTop + in.viewHeightCells - in.boxHeight;
    if (in.corner == "1") {
        s.boxLeft = in.scaleLeft;
        s.boxTop = in.scaleTop;
    } else if (in.corner == "2") {
        s.boxLeft = right;
        s.boxTop = in.scaleTop;
    } else if (in.corner == "3") {
        s.boxLeft = in.scaleLeft;
        s.boxTop = bottom;
    } else if (in.corner == "4") {
        s.boxLeft = right;
        s.boxTop = bottom;
    }
    return s;
}

void clampBoxToView(double& left, double& top, double w, double h, double scaleLeft,
                    double scaleTop, double viewWidth, double viewHeight) {
    if (left < scaleLeft) left = scaleLeft;
    // The far edge is tested last and wins: a box wider than the view ends flush right and sticks
    // out on the left.
    if (left > scaleLeft + viewWidth - w) left = scaleLeft + viewWidth - w;
    if (top < scaleTop) top = scaleTop;
    if (top > scaleTop + viewHeight - h) top = scaleTop + viewHeight - h;
}

}  // namespace kuv
