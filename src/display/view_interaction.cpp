/*
 * Turns mouse positions in an image window into cells, map coordinates, view windows, distances
 * and outlet text. The functions share no state; everything comes in as arguments. Apart from
 * measureDistance, which keeps the fraction of a cell, they round window points with cellOf, and
 * cellCorner then gives the map position for the read-out and for new outlets. An outlet travels
 * as text: outletAt makes it, appendOutlet adds its line, parseOutlets reads the lines back and
 * outletCell finds the cell again.
 */
#include "display/view_interaction.h"

#include <algorithm>
#include <cmath>

#include "display/display_numbers.h"
#include "raster/number_text.h"

namespace kuv {

MapExtent mapExtent(double north, double south, double east, double west) {
    return {std::min(east, west), std::max(east, west), std::min(north, south),
            std::max(north, south)};
}

// The limits are tested before the cast because converting a double outside the range of int is
// undefined. 2.5 gives 2 and 3.5 gives 4.
int cellOf(double v) {
    double r = display::roundEven(v);
    // Written as a negated test so that NaN, which fails every comparison, is caught here too. The
    // result stops one above the smallest int, so it can be negated without overflow.
    if (!(r > -2147483648.0)) return -2147483647;
    if (r > 2147483647.0) return 2147483647;
    return static_cast<int>(r);
}

// Rows count down from the north: with minY 0, maxY 100 and 4 rows, row 1 lies at y = 75. cols and
// rows must not be zero; readOut and outletAt make sure of that before calling.
void cellCorner(const MapExtent& e, int cols, int rows, int col, int row, double& x, double& y) {
    x = e.minX + col * (e.maxX - e.minX) / cols;
    y = e.minY + (e.maxY - e.minY) * (1.0 - static_cast<double>(row) / rows);
}

namespace {

double round4(double v) {
    return display::roundEven(v * 10000.0) / 10000.0;
}

}  // namespace

ReadOutText readOut(const ReadOutInput& in, double X, double Y) {
    ReadOutText t;
    const int row = cellOf(Y), col = cellOf(X);
    t.row = "Row: " + std::to_string(row);
    t.col = "Col: " + std::to_string(col);
    if (in.cols > 0 && in.rows > 0) {
        double x = 0, y = 0;
        cellCorner(in.extent, in.cols, in.rows, col, row, x, y);
        t.x = "X: " + formatDouble(round4(x));
        t.y = "Y: " + formatDouble(round4(y));
    }
    // The scale: the view's map width over the window's width in metres.
    const double metres = in.windowWidthTwips / 1440.0 * 25.4 / 1000.0;
    const double mapWidth = static_cast<double>(in.gridRes) * in.viewWidthCells;
    if (metres > 0) {
        // For example, 14400 twips are 10 inches or 0.254 m; 100 cells of 30 m are 3000 m, so n is
        // 11811. An infinite or NaN result leaves the scale text empty.
        double n = display::roundEven(mapWidth / metres);
        if (std::isfinite(n)) t.scale = "Scale: 1:" + formatDouble(n);
    }
    t.z = "Z: ?";
    const Grid<float>* g = in.viewGrid;
    const int step = std::max(1, in.subsampleStep);
    if (g && !g->empty()) {
        const int c0 = g->colLo(), r0 = g->rowLo();
        // Integer division truncating toward zero, as the sampled grid is laid out.
        const int i = c0 + (col - c0) / step;
        const int j = r0 + (row - r0) / step;
        if (g->contains(i, j)) t.z = "Z: " + formatSingle((*g)(i, j));
    }
    // The length test keeps the unsigned subtraction from wrapping round on a caption shorter than
    // four characters.
    t.name = in.caption.size() >= 4 ? in.caption.substr(0, in.caption.size() - 4) : std::string();
    return t;
}

std::optional<ViewWindow> zoomView(int pressCol, int pressRow, double X, double Y, int cols,
                                   int rows) {
    ViewWindow v;
    v.endCol = std::max(0, std::min(cellOf(X), cols - 1));
    v.endRow = std::max(0, std::min(cellOf(Y), rows - 1));
    v.startCol = std::min(std::max(pressCol, 0), cols - 1);
    v.startRow = std::min(std::max(pressRow, 0), rows - 1);
    // Swapping after the clamping lets a drag run in any direction: pressed at 12 and released at
    // 8 gives 8..12.
    if (v.endCol < v.startCol) std::swap(v.startCol, v.endCol);
    if (v.endRow < v.startRow) std::swap(v.startRow, v.endRow);
    // Both ends belong to the view, so a difference of 4 means 5 cells: 8..12 passes and 9..12
    // does not.
    if (v.endCol - v.startCol > 3 && v.endRow - v.startRow > 3) return v;
    return std::nullopt;
}

ViewWindow panView(const ViewWindow& view, int pressCol, int pressRow, double X, double Y, int cols,
                   int rows) {
    // w and h are last minus first, one less than the cell count. Capping them at cols - 1 and
    // rows - 1 means that pushing the view back from the far edge below cannot make its start
    // negative.
    const int w = std::min(std::abs(view.endCol - view.startCol), cols - 1);
    const int h = std::min(std::abs(view.endRow - view.startRow), rows - 1);
    const int first = std::min(view.startCol, view.endCol);
    const int top = std::min(view.startRow, view.endRow);
    ViewWindow v;
    v.startCol = first + (pressCol - cellOf(X));
    v.startRow = top + (pressRow - cellOf(Y));
    v.endCol = v.startCol + w;
    v.endRow = v.startRow + h;
    if (v.startCol < 0) {
        v.startCol = 0;
        v.endCol = w;
    }
    if (v.startRow < 0) {
        v.startRow = 0;
        v.endRow = h;
    }
    // A view of 10..19 pressed at 15 and released at 12 moves to 13..22; in an image of 20 columns
    // it comes back to 10..19.
    if (v.endCol >= cols) {
        v.endCol = cols - 1;
        v.startCol = v.endCol - w;
    }
    if (v.endRow >= rows) {
        v.endRow = rows - 1;
        v.startRow = v.endRow - h;
    }
    return v;
}

Measure measureDistance(int pressCol, int pressRow, double X, double Y, int cols, int rows,
                        float gridRes) {
    Measure m;
    m.x = std::min(std::max(X, 0.5), static_cast<double>(cols));
    m.y = std::min(std::max(Y, 0.5), static_cast<double>(rows));
    // The differences are taken in single precision, the squares, root and product in double, and
    // the result is rounded to single once. Differences of 3 and 4 cells at a gridRes of 10 give
    // 50.
    const float dx = static_cast<float>(m.x) - static_cast<float>(pressCol);
    const float dy = static_cast<float>(m.y) - static_cast<float>(pressRow);
    m.distance =
        static_cast<float>(static_cast<double>(gridRes) *
                           std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
    return m;
}

std::string distanceText(float d) {
    return formatSingle(d);
}

void keepInside(double& left, double& top, double w, double h, double areaLeft, double areaTop,
                double areaWidth, double areaHeight) {
    // The far edge is tested last, so it wins when the label is larger than the area: a height of
    // 120 in an area of 0..100 gives a top of -20.
    if (top < areaTop) top = areaTop;
    if (top > areaTop + areaHeight - h) top = areaTop + areaHeight - h;
    if (left < areaLeft) left = areaLeft;
    if (left > areaLeft + areaWidth - w) left = areaLeft + areaWidth - w;
}

std::optional<Outlet> outletAt(const MapExtent& e, int cols, int rows, double X, double Y) {
    const int row = cellOf(Y), col = cellOf(X);
    if (col < 0 || col >= cols || row < 0 || row >= rows) return std::nullopt;
    Outlet o;
    cellCorner(e, cols, rows, col, row, o.x, o.y);
    return o;
}

std::string appendOutlet(const std::string& list, const Outlet& o) {
    std::string line = formatDouble(o.x) + "\t" + formatDouble(o.y);
    return list.empty() ? line : list + "\r\n" + line;
}

std::vector<Outlet> parseOutlets(const std::string& list) {
    std::vector<Outlet> out;
    std::size_t p = 0;
    while (p <= list.size()) {
        std::size_t e = list.find_first_of("\r\n", p);
        if (e == std::string::npos) e = list.size();
        std::string_view line(list.data() + p, e - p);
        std::size_t tab = line.find('\t');
        if (tab != std::string_view::npos) {
            auto x = display::parseDisplayNumber(line.substr(0, tab));
            auto y = display::parseDisplayNumber(line.substr(tab + 1));
            if (x && y) out.push_back({*x, *y});
        }
        // The last line has no line end after it, so reaching the end of the text stops the loop,
        // also for an empty list.
        if (e >= list.size()) break;
        p = e + 1;
        // CR LF counts as one line end; a lone CR or LF ends a line as well.
        if (list[e] == '\r' && p < list.size() && list[p] == '\n') ++p;
    }
    return out;
}

void outletCell(const MapExtent& e, int cols, int rows, float gridRes, const Outlet& o, int& col,
                int& row) {
    const double width = e.maxX - e.minX;
    // Reverses cellCorner, with rounding to absorb small errors in the stored numbers: x = 25 in
    // an extent of 0..100 with 4 columns gives column 1. An extent without width gives 0 instead
    // of a division by zero, and the result is not clamped to the image.
    col = width != 0 ? cellOf(cols * (o.x - e.minX) / width) : 0;
    // Each axis by its own cell size, as the watershed run maps the point.
    const double height = e.maxY - e.minY;
    row = height != 0 ? cellOf(rows * (e.maxY - o.y) / height) : 0;
    (void)gridRes;
}

}  // namespace kuv
