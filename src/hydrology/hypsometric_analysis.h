#pragma once
// The hypsometric curve and integral of one basin of a DEM: relative
// heights classed to hundredths, the proportion of the basin's cells at or
// above each class, the trapezoid integral; the report and the chart.

#include <array>
#include <functional>
#include <string>

#include "raster/chart_drawing.h"
#include "raster/grid.h"

namespace kuv::basin {

struct Hypsometry {
    double basinValue = 1.0;
    double cells = 0.0;      // n, the number of basin cells
    bool nonFinite = false;  // a basin cell is NaN or infinite
    // The extremes' own starts, not the ring value (no ring cell is taken):
    // the tool accepts cells beyond them, and a basin whose cells all lie
    // above 999999 (below -999999) keeps the start as its minimum (maximum).
    double zMin = 999999.0;
    double zMax = -999999.0;
    double area = 0.0;                // n × gridRes²
    std::array<double, 101> count{};  // cells in each class
    std::array<double, 101> above{};  // a(k): proportion in class k or above
    double integral = 0.0;            // percent
};

// The passes over the DEM grid `dem` and the mask grid `mask` (rows
// 0..rows+1, columns 0..cols+1): the basin cells are those whose mask value
// equals basinValue, every cell without a mask. Each basin cell's relative
// height (z − zMin) / (zMax − zMin), rounded to hundredths, gives its class.
// The rows of both passes split over the cores; `progress` gets row / rows
// for every row in order, on the calling thread, once the extent pass is
// done and again once the class pass is done. When the basin has no cell or
// no relief (cells 0, or zMax == zMin; the extremes pass over NaN cells),
// or a cell that is not finite (nonFinite: an infinite extreme, found before
// the class pass, or a NaN cell, which falls in no class), the curve is left
// empty. The grids hold the images' single values, which the passes widen to
// double.
Hypsometry hypsometricAnalysis(const LegacyGrid<float>& dem, const LegacyGrid<float>* mask,
                               double basinValue, float gridRes,
                               const std::function<void(float)>& progress = {});

// The report text, every line ending with CR LF.
std::string hypsometricReport(const Hypsometry& h);

// The chart: the axes, ticks and labels, the integral, the title with the
// DEM's name and the curve in red; the caption is `demName`.
ChartDrawing hypsometricChart(const Hypsometry& h, const std::string& demName);

}  // namespace kuv::basin
