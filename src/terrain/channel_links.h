#pragma once
// Channel-link attributes of the terrain-attribute dialog: every cell of a
// stream link index image (one whole number per link, a background value
// elsewhere) gets the mean D8 maximum downward slope of its link's cells,
// or its link's flow length along the D8 pointers; on request every link's
// value is listed in a report window.
//
// A link cell is a cell whose single value, widened to double, differs from
// the typed double background value (a typed 0.1 matches no stored 0.1);
// its link number is its value rounded to a whole number, halves to even.
// The per-link values live in a table keyed by link number, so a wide or
// odd range of numbers costs nothing.

#include <functional>
#include <map>
#include <string>

#include "raster/grid.h"
#include "terrain/local_attributes.h"

namespace kuv {

// The links found in a link image and each link's value.
struct LinkSummary {
    bool anyLink = false;
    // The smallest and largest value of any link cell.
    double minLink = 0.0;
    double maxLink = 0.0;
    // Per link number: the mean slope (degrees) or the length (map units).
    std::map<double, double> value;
};

// What the passes tell their caller: `pass` with 2, 3 and 4 as those
// passes start (the first pass is the cell slopes or the pointer), and
// `progress` with the fraction of the current pass done after each row or
// column.
struct LinkPassHooks {
    std::function<void(int pass)> pass;
    std::function<void(float fraction)> progress;
};

// The D8 maximum downward slope in degrees of every data cell of `dem`
// (ring 999999), rounded to three decimals; 0 where no neighbour is lower.
BorderedGrid linkCellSlopeGrid(const BorderedGrid& dem, float gridRes,
                               const LinkPassHooks& hooks = {});
// Every link cell gets the mean of its link's cell slopes; other cells 0.
BorderedGrid averageLinkSlopeGrid(const BorderedGrid& cellSlopes, const BorderedGrid& links,
                                  double background, LinkSummary& summary,
                                  const LinkPassHooks& hooks = {});
// Every link cell gets its link's length: the sum, in single precision, of
// the steps of its cells' codes (gridRes, or 1.41412 · gridRes diagonally;
// the step out of a link's last cell counts in that link); other cells 0.
BorderedGrid linkLengthGrid(const PointerGrid& pointer, const BorderedGrid& links,
                            double background, float gridRes, LinkSummary& summary,
                            const LinkPassHooks& hooks = {});

// The report texts (CR LF line ends): a line for every whole number from the
// smallest to the largest link value while that range spans at most
// 1,000,000 numbers, else for every link number that occurs. A number no
// cell carries shows nothing after its TABs in the slope report and 0.00
// in the length report.
std::string linkSlopeReport(const LinkSummary& summary);
std::string linkLengthReport(const LinkSummary& summary);

}  // namespace kuv
