#include "conditioning/impact_reduction.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "conditioning/flat_fixing.h"
#include "conditioning/flat_increment.h"
#include "conditioning/pass_loop.h"
#include "conditioning/trench_walk.h"
#include "host/host.h"
#include "raster/neighbours.h"
#include "raster/ring_value.h"

namespace kuv {

namespace {

constexpr std::uint8_t kRingCode = 99;

bool hasPourCell(const PourPointRow& row) {
    return row[1] != 0.0f && row[2] != 0.0f;
}

void rowProgress(const ProgressFn& progress, int r, int rows) {
    if (progress) progress(static_cast<float>(r) / static_cast<float>(rows));
}

// Change codes: 1 breach only, 2 fill only, 3 both.
constexpr std::uint8_t kBreached = 1, kFilled = 2;

}  // namespace

void applyBreaching(BorderedGrid& breachCopy, const PitWatershedGrid& watersheds,
                    const PointerGrid& d8, const PourPointTable& table, std::int32_t pitCount) {
    const int width = breachCopy.width();
    const D8Steps step(width);
    const d8::Offsets off(width);
    float* Z = breachCopy.data();
    const std::uint8_t* D = d8.data();
    const std::int32_t* W = watersheds.data();
    const std::int32_t last = std::min<std::int32_t>(pitCount, std::int32_t(table.size()) - 1);
    for (std::int32_t k = 1; k <= last; ++k) {
        const PourPointRow& row = table[static_cast<std::size_t>(k)];
        // A pit without a pour cell is left for a later pass; the others
        // still get their trenches.
        if (!hasPourCell(row)) continue;
        const std::size_t P = breachCopy.index(static_cast<int>(row[1]), static_cast<int>(row[2]));

        // Target level: the elevation where P's flow path ends.
        float T = kRingValue;
        for (std::size_t p = P;;) {
            const std::uint8_t code = D[p];
            if (code == kRingCode) break;
            const std::ptrdiff_t s = step[code];
            p += s;
            T = Z[p];
            if (s == 0) break;
        }

        // Inner trench: every cell after P on its path to T, raised or
        // lowered, up to the first cell already at T.
        for (std::size_t p = P;;) {
            const std::uint8_t code = D[p];
            if (code == kRingCode) break;
            const std::ptrdiff_t s = step[code];
            p += s;
            bool end = s == 0;
            if (Z[p] > T || Z[p] < T)
                Z[p] = T;
            else if (Z[p] == T)
                end = true;
            if (end) break;
        }

        // Breach cell, and the outer trench: N and its flow path down to T,
        // up to the first cell below T.
        std::size_t N = P;
        if (breachCell(Z, W, off, P, N)) trenchDown(Z, D, step, N, T);

        if (Z[P] > T || Z[P] < T) Z[P] = T;
    }
}

void applyFilling(BorderedGrid& fillCopy, const PitWatershedGrid& watersheds, const PointerGrid&,
                  const PourPointTable& table, const ProgressFn& progress) {
    const int cols = fillCopy.cols(), rows = fillCopy.rows();
    const std::int32_t last = std::int32_t(table.size()) - 1;
    for (int r = 1; r <= rows; ++r) {
        const std::int32_t* w = watersheds.rowPtr(r);
        float* z = fillCopy.rowPtr(r);
        for (int c = 1; c <= cols; ++c) {
            const std::int32_t k = w[c];
            if (k <= 0 || k > last) continue;
            const PourPointRow& row = table[static_cast<std::size_t>(k)];
            // Without a pour cell the spill level is unknown: the watershed
            // stays as it is.
            if (hasPourCell(row) && z[c] < row[3]) z[c] = row[3];
        }
        rowProgress(progress, r, rows);
    }
}

namespace {

// The change code of every cell (ring 0): kBreached where the breached copy
// differs from the DEM, kFilled where the filled copy does.
std::vector<std::uint8_t> changeCodes(const BorderedGrid& dem, const BorderedGrid& breach,
                                      const BorderedGrid& fill, const ProgressFn& progress) {
    const int cols = dem.cols(), rows = dem.rows();
    std::vector<std::uint8_t> codes(dem.size(), 0);
    for (int r = 1; r <= rows; ++r) {
        const float *z = dem.rowPtr(r), *b = breach.rowPtr(r), *f = fill.rowPtr(r);
        std::uint8_t* k = codes.data() + dem.index(0, r);
        for (int c = 1; c <= cols; ++c) {
            std::uint8_t code = 0;
            if (b[c] != z[c]) code = kBreached;
            if (f[c] != z[c]) code |= kFilled;
            k[c] = code;
        }
        rowProgress(progress, r, rows);
    }
    return codes;
}

// The modified areas: the changed cells grouped by eight-connectivity and
// numbered 1..count in the order of their first labels; 0 elsewhere.
// Returns the count.
std::int32_t modifiedAreas(const BorderedGrid& dem, const std::vector<std::uint8_t>& codes,
                           LabelGrid& areas, const ProgressFn& progress) {
    const int cols = dem.cols(), rows = dem.rows();
    {
        BorderedGrid mask = BorderedGrid::withRing(cols, rows, 0.0f);
        for (int r = 1; r <= rows; ++r) {
            const std::uint8_t* k = codes.data() + dem.index(0, r);
            float* m = mask.rowPtr(r);
            for (int c = 1; c <= cols; ++c) m[c] = k[c] > 0 ? 1.0f : 0.0f;
        }
        groupPitCells(mask, areas, progress);
    }
    std::int32_t highest = 0;
    for (int r = 1; r <= rows; ++r) {
        const std::uint8_t* k = codes.data() + dem.index(0, r);
        std::int32_t* a = areas.rowPtr(r);
        for (int c = 1; c <= cols; ++c) {
            if (k[c] == 0) a[c] = 0;
            if (a[c] > highest) highest = a[c];
        }
    }
    std::vector<std::int32_t> id(static_cast<std::size_t>(highest) + 1, 0);
    for (int r = 1; r <= rows; ++r) {
        const std::int32_t* a = areas.rowPtr(r);
        for (int c = 1; c <= cols; ++c)
            if (a[c] != 0) id[a[c]] = 1;
    }
    for (std::size_t i = 1; i < id.size(); ++i) id[i] += id[i - 1];
    for (int r = 1; r <= rows; ++r) {
        std::int32_t* a = areas.rowPtr(r);
        for (int c = 1; c <= cols; ++c)
            if (a[c] != 0) a[c] = id[a[c]];
    }
    return id.back();
}

// The area table: counts and sums of the changes in single precision, and
// each area's decision by the weighted ratios.
std::vector<ImpactArea> areaTable(const BorderedGrid& dem, const BorderedGrid& breach,
                                  const BorderedGrid& fill, const std::vector<std::uint8_t>& codes,
                                  const LabelGrid& areas, std::int32_t areaCount,
                                  ImpactWeights weights, const ProgressFn& progress) {
    const int cols = dem.cols(), rows = dem.rows();
    std::vector<ImpactArea> table(static_cast<std::size_t>(areaCount) + 1);
    for (int r = 1; r <= rows; ++r) {
        const std::uint8_t* k = codes.data() + dem.index(0, r);
        const std::int32_t* a = areas.rowPtr(r);
        const float *z = dem.rowPtr(r), *b = breach.rowPtr(r), *f = fill.rowPtr(r);
        for (int c = 1; c <= cols; ++c) {
            if (k[c] == 0) continue;
            ImpactArea& area = table[static_cast<std::size_t>(a[c])];
            if (k[c] & kBreached) {
                area.breachCount += 1.0f;
                area.breachSum += std::fabs(z[c] - b[c]);
            }
            if (k[c] & kFilled) {
                area.fillCount += 1.0f;
                area.fillSum += std::fabs(z[c] - f[c]);
            }
        }
        rowProgress(progress, r, rows);
    }
    const float wN = weights.cells, wM = weights.difference;
    for (ImpactArea& area : table) {
        if (area.breachCount == 0.0f || area.fillCount == 0.0f) continue;
        const float nB = area.breachCount, nF = area.fillCount;
        const float rN = wN * nF / nB;
        const float fillMean = area.fillSum / nF, breachMean = area.breachSum / nB;
        const float rM = wM * fillMean / breachMean;
        const float score = (rN + rM) / (wN + wM);
        area.decision = score >= 1.0f ? ImpactArea::Breach : ImpactArea::Fill;
    }
    return table;
}

}  // namespace

std::vector<ImpactArea> reduceImpact(BorderedGrid& dem, const PointerGrid& d8,
                                     const PitWatershedGrid& watersheds,
                                     const PourPointTable& table, std::int32_t pitCount,
                                     ImpactWeights weights, const ProgressFn& progress) {
    const int cols = dem.cols(), rows = dem.rows();
    const std::size_t rowBytes = sizeof(float) * static_cast<std::size_t>(cols + 2);

    // The two solutions, each on its own copy of the DEM grid.
    BorderedGrid breach(dem.colLo(), dem.colHi(), dem.rowLo(), dem.rowHi(), 0.0f);
    BorderedGrid fill(dem.colLo(), dem.colHi(), dem.rowLo(), dem.rowHi(), 0.0f);
    for (int r = 0; r <= rows + 1; ++r) {
        std::memcpy(breach.rowPtr(r), dem.rowPtr(r), rowBytes);
        std::memcpy(fill.rowPtr(r), dem.rowPtr(r), rowBytes);
    }
    applyBreaching(breach, watersheds, d8, table, pitCount);
    applyFilling(fill, watersheds, d8, table, progress);

    const std::vector<std::uint8_t> codes = changeCodes(dem, breach, fill, progress);
    LabelGrid areas;
    const std::int32_t areaCount = modifiedAreas(dem, codes, areas, progress);
    std::vector<ImpactArea> decided =
        areaTable(dem, breach, fill, codes, areas, areaCount, weights, progress);

    // The decisions, applied to the DEM grid's interior.
    for (int r = 1; r <= rows; ++r) {
        const std::uint8_t* k = codes.data() + dem.index(0, r);
        const std::int32_t* a = areas.rowPtr(r);
        const float *b = breach.rowPtr(r), *f = fill.rowPtr(r);
        float* z = dem.rowPtr(r);
        for (int c = 1; c <= cols; ++c) {
            if (k[c] == 0) continue;
            switch (decided[static_cast<std::size_t>(a[c])].decision) {
                case ImpactArea::Breach:
                    z[c] = b[c];
                    break;
                case ImpactArea::Fill:
                    z[c] = f[c];
                    break;
                case ImpactArea::Leave:
                    break;
            }
        }
        rowProgress(progress, r, rows);
    }
    return decided;
}

}  // namespace kuv
