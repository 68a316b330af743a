#include "hydrology/basin_metrics.h"

#include <cmath>
#include <cstdlib>

#include "raster/number_text.h"
#include "raster/ring_value.h"
#include "raster/rounding.h"

namespace kuv::basin {

namespace {

// Divide cell: some neighbour holds another value; 999999 counts as the
// cell's own.
bool isDivideCell(const LegacyGrid<float>& mask, int r, int c) {
    const std::size_t width = static_cast<std::size_t>(mask.cols()) + 2;
    const float* up = mask.data() + mask.index(r - 1, c);
    const float* mid = up + width;
    const float* down = mid + width;
    const double own = mid[0];
    const auto other = [own](float f) {
        const double v = f;
        return v != kRingValue && v != own;
    };
    return other(up[-1]) | other(up[0]) | other(up[1]) | other(mid[-1]) | other(mid[1]) |
           other(down[-1]) | other(down[0]) | other(down[1]);
}

// The record of a basin cell's value; the last one found is kept, as
// neighbouring cells mostly share their basin.
class Records {
  public:
    explicit Records(BasinTable& table) : table_(table) {}
    BasinMetrics& of(double value) {
        const double key = basinKey(value);
        if (!last_ || key != lastKey_) {
            last_ = &table_[key];
            lastKey_ = key;
        }
        return *last_;
    }

  private:
    BasinTable& table_;
    BasinMetrics* last_ = nullptr;
    double lastKey_ = 0.0;
};

bool isBasin(const LegacyGrid<float>& mask, const BasinFrame& frame, int r, int c) {
    const double v = mask(r, c);
    return std::isfinite(v) && v != frame.background;
}

std::string fixedOrNa(bool defined, double value, int decimals) {
    return defined ? formatFixed(value, decimals) : std::string("n/a");
}

}  // namespace

double basinKey(double value) {
    return nearestEven(value) + 0.0;
}

BasinTable basinMetrics(const LegacyGrid<float>& mask, LegacyGrid<double>& dem,
                        const BasinFrame& frame, const BasinPassHooks& hooks) {
    const int rows = frame.rows, cols = frame.cols;
    const double g = static_cast<double>(frame.gridRes);
    const auto progress = [&](int r) {
        if (hooks.progress) hooks.progress(static_cast<float>(r) / static_cast<float>(rows));
    };
    BasinTable table;
    Records records(table);

    if (hooks.pass) hooks.pass(1);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            if (!isBasin(mask, frame, r, c)) continue;
            BasinMetrics& b = records.of(mask(r, c));
            b.area += g * g;
            if (!isDivideCell(mask, r, c)) continue;
            const double z = dem(r, c);
            b.perimeter += g;
            b.divideZSum += z;
            b.divideCount += 1.0;
            if (z < b.outletZ) {
                b.outletZ = z;
                b.outletRow = r;
                b.outletCol = c;
            }
            if (z > b.divideMaxZ) {
                b.divideMaxZ = z;
                b.divideMaxRow = r;
                b.divideMaxCol = c;
            }
        }
        progress(r);
    }
    if (table.empty()) return table;

    if (hooks.pass) hooks.pass(2);
    // Allocated by the pass once the flow directions are found.
    LegacyGrid<double> lengths;
    maxFlowpathInPlace(dem, lengths, mask, frame, hooks.progress);

    if (hooks.pass) hooks.pass(3);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            if (!isBasin(mask, frame, r, c)) continue;
            BasinMetrics& b = records.of(mask(r, c));
            if (lengths(r, c) > b.flowLength) b.flowLength = lengths(r, c);
        }
        progress(r);
    }
    lengths.release();

    if (hooks.pass) hooks.pass(4);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            if (!isBasin(mask, frame, r, c) || !isDivideCell(mask, r, c)) continue;
            BasinMetrics& b = records.of(mask(r, c));
            const double dy = g * std::abs(r - b.outletRow);
            const double dx = g * std::abs(c - b.outletCol);
            const double d = std::sqrt(dy * dy + dx * dx);
            if (d > b.length) b.length = d;
        }
        progress(r);
    }
    return table;
}

std::string shapeIndexReport(const BasinTable& basins) {
    std::string text = "Basin Shape & Relief Indicies\r\n";
    text +=
        "Basin\tArea\tPerimeter\tLength\tForm Factor\tBasin Shape\tLength-area\tCircularity "
        "Ratio\tElongation Ratio\tLemniscate Ratio\tMaximum Relief:\tDivide-Avg. Relief:\tRelief "
        "Ratio:\tRelative Relief:\r\n";
    for (const auto& [value, b] : basins) {
        if (b.area == 0.0) continue;
        const double a = b.area, p = b.perimeter, l = b.length, lf = b.flowLength;
        const bool divide = b.divideCount > 0.0;
        const bool lengthUsable = divide && l != 0.0;
        const double relief = std::fabs(b.divideMaxZ - b.outletZ);
        text += formatFixed(value, 0);
        text += '\t' + formatFixed(a, 1);
        text += '\t' + formatFixed(p, 1);
        text += '\t' + fixedOrNa(divide, l, 1);
        text += '\t' + fixedOrNa(lengthUsable, a / (l * l), 3);
        text += '\t' + fixedOrNa(divide, l * l / a, 3);
        text += '\t' + formatFixed(1.4 * std::pow(a, 0.6), 3);
        text += '\t' + fixedOrNa(divide && p != 0.0, 12.56636 * a / (p * p), 3);
        text += '\t' + fixedOrNa(lengthUsable, 2.0 * std::pow(a / 3.14159, 0.5) / l, 3);
        text += '\t' + fixedOrNa(divide, l * l / (4.0 * a), 3);
        text += '\t' + fixedOrNa(divide, relief, 3);
        text += '\t' + fixedOrNa(divide, b.divideZSum / b.divideCount - b.outletZ, 3);
        text += '\t' + fixedOrNa(divide && lf != 0.0, relief / lf, 3);
        text += '\t' + fixedOrNa(divide && p != 0.0, relief / p, 3);
        text += "\r\n";
    }
    return text;
}

}  // namespace kuv::basin
