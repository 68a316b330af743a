#pragma once
// The arithmetic behind the mouse in an image window: the read-out of the
// cell under the mouse, the zoom rectangle, the pan, the distance measure
// and the outlet list of the watershed digitising. Positions are in the
// window's cell coordinates: the centre of the cell in column c and row r
// is the point (c, r).

#include <optional>
#include <string>
#include <vector>

#include "display/view_geometry.h"
#include "raster/grid.h"

namespace kuv {

// The image's extent: the smaller and larger of east and west, and of
// north and south.
struct MapExtent {
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
};
MapExtent mapExtent(double north, double south, double east, double west);

// The cell under a window point: Round(X), Round(Y) with halves to even.
int cellOf(double windowCoordinate);

// The map position of a cell's north-west corner:
// x = minX + col × (maxX − minX) / cols, y = minY + (maxY − minY) × (1 − row / rows).
void cellCorner(const MapExtent& e, int cols, int rows, int col, int row, double& x, double& y);

// What the read-out shows for the mouse at (X, Y).
struct ReadOutInput {
    MapExtent extent;
    int cols = 0, rows = 0;
    float gridRes = 0;
    int viewWidthCells = 0;
    // The outer width of the window in twips.
    double windowWidthTwips = 0;
    // The values of the last render (indexed from its first cell) and its step.
    const Grid<float>* viewGrid = nullptr;
    int subsampleStep = 1;
    // The window's caption.
    std::string caption;
};
struct ReadOutText {
    std::string name;   // Label7: the caption without its last four characters
    std::string x;      // Label1: "X: " and the map x
    std::string y;      // Label3: "Y: " and the map y
    std::string z;      // Label6: "Z: " and the value, or "Z: ?"
    std::string row;    // Label2
    std::string col;    // Label4
    std::string scale;  // Label5: "Scale: 1:" and n; empty when it cannot be computed
};
// Coordinates are the corner rounded to four decimals; the value is the
// sampled cell at or before the mouse cell in each direction; the scale is
// the view's map width (gridRes × viewWidthCells) over the window width in
// metres, rounded.
ReadOutText readOut(const ReadOutInput& in, double X, double Y);

// The view a zoom drag from the pressed cell to the release point (X, Y)
// gives: both corners clamped into the image, ordered; no value when it is
// less than 5 cells wide or high (a click, which leaves the view alone).
std::optional<ViewWindow> zoomView(int pressCol, int pressRow, double X, double Y, int cols,
                                   int rows);

// The view after a pan drag from the pressed cell to the release point:
// `view` moved by the pressed cell minus the release cell, same size, kept
// inside the image.
ViewWindow panView(const ViewWindow& view, int pressCol, int pressRow, double X, double Y, int cols,
                   int rows);

// The distance measure from the centre of the pressed cell to the mouse:
// the mouse point clamped to 0.5..cols and 0.5..rows, and the map distance
// gridRes × the cell distance, in single precision.
struct Measure {
    double x = 0, y = 0;
    float distance = 0;
};
Measure measureDistance(int pressCol, int pressRow, double X, double Y, int cols, int rows,
                        float gridRes);
// The distance label's text: the ordinary form of a single ("50", "12.5").
std::string distanceText(float d);

// Moves a label at (left, top) of size w × h back inside the area
// (areaLeft, areaTop, areaWidth, areaHeight), top first, then left.
void keepInside(double& left, double& top, double w, double h, double areaLeft, double areaTop,
                double areaWidth, double areaHeight);

// Outlets: "x TAB y" lines separated by CR LF, none after the last.
struct Outlet {
    double x = 0, y = 0;
};
// The outlet a click released at (X, Y) records: the north-west corner of
// its cell; no value when that cell lies outside the image.
std::optional<Outlet> outletAt(const MapExtent& e, int cols, int rows, double X, double Y);
// The list with one more outlet (numbers as plain C-locale text).
std::string appendOutlet(const std::string& list, const Outlet& o);
// The outlets of a list; lines that do not hold two numbers are skipped.
std::vector<Outlet> parseOutlets(const std::string& list);
// The cell an outlet is redrawn on: col = Round(cols × (x − minX) / (maxX − minX)),
// row = Round(rows × (maxY − y) / (maxY − minY)), each axis by its own cell
// size (gridRes is not used).
void outletCell(const MapExtent& e, int cols, int rows, float gridRes, const Outlet& o, int& col,
                int& row);

}  // namespace kuv
