/*
 * Gathers area and stream length per basin in one pass over the grids, then turns those totals
 * into report rows. The table links the two steps, and its key order sets the row order.
 */
#include "hydrology/drainage_density.h"

#include <cmath>

#include "raster/number_text.h"
#include "raster/rounding.h"

namespace kuv::basin {

DrainageTable drainageDensity(const BorderedGrid& streams, const PointerGrid& pointer,
                              const BorderedGrid& watershed, double streamValue, double background,
                              float gridRes, const std::function<void(float)>& progress) {
    const int rows = watershed.rows(), cols = watershed.cols();
    // Grid values are single precision, so a background such as 0.1 matches them only after the
    // same narrowing.
    const float backgroundSingle = static_cast<float>(background);
    const double side = static_cast<double>(gridRes);
    const double diagonal = 1.4142 * side;
    DrainageTable table;
    DrainageTotals* last = nullptr;
    double lastKey = 0.0;
    for (int r = 1; r <= rows; ++r) {
        const float* ws = watershed.rowPtr(r);
        const float* st = streams.rowPtr(r);
        const std::uint8_t* code = pointer.rowPtr(r);
        for (int c = 1; c <= cols; ++c) {
            const float v = ws[c];
            if (!std::isfinite(v) || v == backgroundSingle) continue;
            // Adding 0.0 turns a negative zero into plain zero.
            const double key = nearestEven(static_cast<double>(v)) + 0.0;
            // A run of cells in one basin needs a single lookup; last stays valid because std::map
            // insertions do not move existing records.
            if (!last || key != lastKey) {
                last = &table[key];
                lastKey = key;
            }
            last->area += side * side;
            if (static_cast<double>(st[c]) != streamValue) continue;
            const std::uint8_t k = code[c];
            last->streamLength += (k == 2 || k == 8 || k == 32 || k == 128) ? side : diagonal;
        }
        if (progress) progress(static_cast<float>(r) / static_cast<float>(rows));
    }
    return table;
}

std::string drainageDensityReport(const DrainageTable& basins) {
    std::string t = "Drainage Density\r\n\r\n";
    t += "Basin\tDrainage Density\tConstant of\t\tLength of\r\n";
    t += "\t\t\tChannel Maintenance\tOverland Flow\r\n";
    t += "\t(km/km^2)\t(km)\t\t\t(km)\r\n";
    t += std::string(90, '-') + "\r\n";
    for (const auto& [value, b] : basins) {
        // Density would be 0 here, and the reciprocals below would divide by it.
        if (b.streamLength == 0.0) continue;
        // Map units count as metres: 2000 of stream in an area of 4000000 gives 2 / 4 = 0.5, then
        // 2.000 and 1.000.
        const double dd = (b.streamLength / 1000.0) / (b.area / 1000000.0);
        t += formatDouble(value) + "\t" + formatFixed(dd, 3) + "\t\t" + formatFixed(1.0 / dd, 3) +
             "\t\t\t" + formatFixed(1.0 / (2.0 * dd), 3) + "\r\n";
    }
    return t;
}

}  // namespace kuv::basin
