#include "hydrology/basin_metrics.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "raster/number_text.h"
#include "raster/ring_value.h"
#include "raster/rounding.h"
#include "raster/row_blocks.h"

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

namespace {

// What a strip of rows found of one basin: its cells, the elevations of its
// divide cells in scan order, its lowest and highest divide cells (the
// first in scan order on ties), its greatest flow length and its greatest
// outlet-to-divide distance.
struct StripBasin {
    long long cells = 0;
    std::vector<double> divideZ;
    double lowZ = std::numeric_limits<double>::infinity();
    int lowRow = 0, lowCol = 0;
    double highZ = -std::numeric_limits<double>::infinity();
    int highRow = 0, highCol = 0;
    double flowLength = 0.0;
    double length = -std::numeric_limits<double>::infinity();
};

// A strip's records by basin key; the last one found is kept, as
// neighbouring cells mostly share their basin.
class StripRecords {
  public:
    StripBasin& of(double value) {
        const double key = basinKey(value);
        if (!last_ || key != lastKey_) {
            last_ = &basins_[key];
            lastKey_ = key;
        }
        return *last_;
    }
    std::map<double, StripBasin>& basins() { return basins_; }

  private:
    std::map<double, StripBasin> basins_;
    StripBasin* last_ = nullptr;
    double lastKey_ = 0.0;
};

// A pass over the rows on the cores: `scan(first, end, records)` does rows
// first+1..end into the strip's own records, and the strips' records are
// handed to `join` in row order on the calling thread, followed by the
// progress of their rows. Whatever is joined is a sum in scan order or a
// first extreme in scan order, so it is the same with any strips.
template <class Scan, class Join>
void rowPass(int rows, const std::function<void(int)>& progress, Scan&& scan, Join&& join) {
    std::mutex lock;
    std::map<long long, std::pair<long long, StripRecords>> done;  // first row: end, records
    speed::forEachStripInOrder(
        rows,
        [&](long long first, long long end) {
            StripRecords records;
            scan(static_cast<int>(first), static_cast<int>(end), records);
            const std::lock_guard<std::mutex> hold(lock);
            done.emplace(first, std::make_pair(end, std::move(records)));
        },
        [&](long long first, long long end) {
            for (;;) {
                std::unique_lock<std::mutex> hold(lock);
                if (done.empty() || done.begin()->first >= end) break;
                auto node = done.extract(done.begin());
                hold.unlock();
                join(node.mapped().second.basins());
            }
            for (long long r = first + 1; r <= end; ++r) progress(static_cast<int>(r));
            return true;
        });
}

// `n` additions of `a` to 0, as a loop adding `a` once a cell would give:
// n · a itself while every partial sum is exact (a's odd significand times n
// stays within 2^53), else the additions one by one.
double repeatedSum(double a, long long n) {
    if (n == 0) return 0.0;
    if (std::isfinite(a) && a >= std::numeric_limits<double>::min()) {
        int e = 0;
        auto odd = static_cast<std::uint64_t>(std::ldexp(std::frexp(a, &e), 53));
        while ((odd & 1u) == 0) odd >>= 1;
        if (static_cast<std::uint64_t>(n) <= (std::uint64_t{1} << 53) / odd)
            return static_cast<double>(n) * a;
    }
    double sum = 0.0;
    for (long long i = 0; i < n; ++i) sum += a;
    return sum;
}

}  // namespace

BasinTable basinMetrics(const LegacyGrid<float>& mask, LegacyGrid<double>& dem,
                        const BasinFrame& frame, const BasinPassHooks& hooks) {
    const int rows = frame.rows, cols = frame.cols;
    const double g = static_cast<double>(frame.gridRes);
    const std::function<void(int)> progress = [&](int r) {
        if (hooks.progress) hooks.progress(static_cast<float>(r) / static_cast<float>(rows));
    };
    BasinTable table;
    // The cells and divide cells of each basin, counted over the strips.
    std::map<double, long long> cells, divides;

    if (hooks.pass) hooks.pass(1);
    rowPass(
        rows, progress,
        [&](int first, int end, StripRecords& records) {
            for (int r = first + 1; r <= end; ++r)
                for (int c = 1; c <= cols; ++c) {
                    if (!isBasin(mask, frame, r, c)) continue;
                    StripBasin& b = records.of(mask(r, c));
                    ++b.cells;
                    if (!isDivideCell(mask, r, c)) continue;
                    const double z = dem(r, c);
                    b.divideZ.push_back(z);
                    if (z < b.lowZ) {
                        b.lowZ = z;
                        b.lowRow = r;
                        b.lowCol = c;
                    }
                    if (z > b.highZ) {
                        b.highZ = z;
                        b.highRow = r;
                        b.highCol = c;
                    }
                }
        },
        [&](std::map<double, StripBasin>& strip) {
            for (auto& [key, s] : strip) {
                BasinMetrics& b = table[key];
                cells[key] += s.cells;
                divides[key] += static_cast<long long>(s.divideZ.size());
                for (const double z : s.divideZ) b.divideZSum += z;
                if (s.lowZ < b.outletZ) {
                    b.outletZ = s.lowZ;
                    b.outletRow = s.lowRow;
                    b.outletCol = s.lowCol;
                }
                if (s.highZ > b.divideMaxZ) {
                    b.divideMaxZ = s.highZ;
                    b.divideMaxRow = s.highRow;
                    b.divideMaxCol = s.highCol;
                }
            }
        });
    for (auto& [key, b] : table) {
        b.area = repeatedSum(g * g, cells[key]);
        b.perimeter = repeatedSum(g, divides[key]);
        b.divideCount = repeatedSum(1.0, divides[key]);
    }
    if (table.empty()) return table;

    if (hooks.pass) hooks.pass(2);
    // Allocated by the pass once the flow directions are found.
    LegacyGrid<double> lengths;
    maxFlowpathInPlace(dem, lengths, mask, frame, hooks.progress);

    if (hooks.pass) hooks.pass(3);
    rowPass(
        rows, progress,
        [&](int first, int end, StripRecords& records) {
            for (int r = first + 1; r <= end; ++r)
                for (int c = 1; c <= cols; ++c) {
                    if (!isBasin(mask, frame, r, c)) continue;
                    StripBasin& b = records.of(mask(r, c));
                    if (lengths(r, c) > b.flowLength) b.flowLength = lengths(r, c);
                }
        },
        [&](std::map<double, StripBasin>& strip) {
            for (auto& [key, s] : strip) {
                BasinMetrics& b = table[key];
                if (s.flowLength > b.flowLength) b.flowLength = s.flowLength;
            }
        });
    lengths.release();

    if (hooks.pass) hooks.pass(4);
    rowPass(
        rows, progress,
        [&](int first, int end, StripRecords& records) {
            const BasinMetrics* outlet = nullptr;
            double outletKey = 0.0;
            for (int r = first + 1; r <= end; ++r)
                for (int c = 1; c <= cols; ++c) {
                    if (!isBasin(mask, frame, r, c) || !isDivideCell(mask, r, c)) continue;
                    const double key = basinKey(mask(r, c));
                    if (!outlet || key != outletKey) {
                        outlet = &table.find(key)->second;
                        outletKey = key;
                    }
                    StripBasin& b = records.of(mask(r, c));
                    const double dy = g * std::abs(r - outlet->outletRow);
                    const double dx = g * std::abs(c - outlet->outletCol);
                    const double d = std::sqrt(dy * dy + dx * dx);
                    if (d > b.length) b.length = d;
                }
        },
        [&](std::map<double, StripBasin>& strip) {
            for (auto& [key, s] : strip) {
                BasinMetrics& b = table[key];
                if (s.length > b.length) b.length = s.length;
            }
        });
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
