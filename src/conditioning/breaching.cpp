/*
 * Removes depressions from an elevation grid by cutting through their divides, editing the grid in
 * place. Two routines treat the pits of one pass, and repeating such passes is left to
 * conditioningPassLoop, which gets the caller's work. Both take flow codes, watersheds and pour
 * cells as given and do not update them, but read elevations live, so a pit sees the cuts made for
 * lower ids. The fast sweep needs no pit table: it starts at the DEM's own code-0 cells and
 * follows the filled copy's codes outwards.
 */
#include "conditioning/breaching.h"

#include <cstring>
#include <unordered_set>
#include <vector>

#include "conditioning/flat_drainage.h"
#include "conditioning/flat_fixing.h"
#include "conditioning/flat_increment.h"
#include "conditioning/trench_walk.h"
#include "raster/d8_pointer.h"
#include "raster/neighbours.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

namespace {

constexpr const char* kRunning = "Running: Depression Breaching";

}  // namespace

BreachingPassOutcome breachingPassLoop(BorderedGrid& dem, float gridRes, float flatIncrement,
                                       const PassWork& work,
                                       const std::function<void(const std::string&)>& caption,
                                       const ProgressFn& pointerProgress) {
    // Settings not assigned here keep the defaults of PassLoopSettings, so changing those defaults
    // changes breaching too.
    PassLoopSettings settings;
    settings.statusPrefix = kRunning;
    settings.pointerProgress = pointerProgress;
    settings.caption = caption;
    return conditioningPassLoop(dem, gridRes, flatIncrement, settings, work);
}

void breachPits(BorderedGrid& dem, const PointerGrid& d8, const PitWatershedGrid& watersheds,
                const PourPointTable& table, std::int32_t pitCount) {
    const int width = dem.width();
    const D8Steps step(width);
    const d8::Offsets off(width);
    float* Z = dem.data();
    const std::uint8_t* D = d8.data();
    const std::int32_t* W = watersheds.data();
    // Pit ids start at 1 and index the table directly, so the smaller bound rules: 12 pits with a
    // 10-row table stop at id 9, and an empty table gives -1 and no work.
    const std::int32_t last = std::min<std::int32_t>(pitCount, std::int32_t(table.size()) - 1);
    for (std::int32_t k = 1; k <= last; ++k) {
        const PourPointRow& row = table[static_cast<std::size_t>(k)];
        const int pc = static_cast<int>(row[1]), pr = static_cast<int>(row[2]);
        // A pit without a pour cell is left for a later pass.
        if (pc == 0 || pr == 0) continue;
        const std::size_t P = dem.index(pc, pr);

        // Target level: the end of P's flow path.
        std::size_t end = P;
        while (step[D[end]] != 0) end += step[D[end]];
        const float T = Z[end];

        // P's own path down to T.
        for (std::size_t p = P; step[D[p]] != 0;) {
            // Steps before testing, so P itself is left for later. With T = 5 a path of 7, 6, 5
            // becomes 5, 5, 5 and the loop stops at the first cell already at or below T.
            p += step[D[p]];
            if (!(Z[p] > T)) break;
            Z[p] = T;
        }

        // Breach cell and the trench down its flow path at level T.
        std::size_t N = P;
        if (breachCell(Z, W, off, P, N)) trenchDown(Z, D, step, N, T);
        // Lowered last, so that breachCell still sees P at the elevation it had before this pit's
        // cuts.
        if (Z[P] > T) Z[P] = T;
    }
}

void breachPitsConstrained(BorderedGrid& dem, const PointerGrid& d8,
                           const PitWatershedGrid& watersheds, PourPointTable& table,
                           std::int32_t pitCount) {
    const int cols = dem.cols(), rows = dem.rows(), width = dem.width();
    const D8Steps step(width);
    const d8::Offsets off(width);
    float* Z = dem.data();
    const std::uint8_t* D = d8.data();
    const std::int32_t* W = watersheds.data();
    const std::int32_t last = std::min<std::int32_t>(pitCount, std::int32_t(table.size()) - 1);
    auto ownsPourCell = [&](std::int32_t k) { return table[k][1] != 0.0f && table[k][2] != 0.0f; };

    // Marking: every pit owning a code-0 cell.
    for (int r = 2; r <= rows - 1; ++r) {
        const std::uint8_t* d = d8.rowPtr(r);
        const std::int32_t* w = watersheds.rowPtr(r);
        for (int c = 2; c <= cols - 1; ++c)
            if (d[c] == d8::None && w[c] > 0 && w[c] <= last) table[w[c]][5] = 1.0f;
    }

    for (std::int32_t k = 1; k <= last; ++k) {
        PourPointRow& row = table[static_cast<std::size_t>(k)];
        if (row[5] != 1.0f || !ownsPourCell(k)) continue;
        const std::size_t P = dem.index(static_cast<int>(row[1]), static_cast<int>(row[2]));
        // The strict comparison below keeps cells holding the ring value from being chosen; among
        // equal neighbours the first in offset order wins.
        float lowest = kRingValue;
        std::size_t N = P;
        bool found = false;
        for (int j = 0; j < 8; ++j) {
            const std::size_t n = P + off[j];
            if (Z[n] < lowest && W[n] != k) {
                lowest = Z[n];
                N = n;
                found = true;
            }
        }
        if (!found) continue;  // the pit keeps its spill level
        const bool pHasReceiver = step[D[P]] != 0, nHasReceiver = step[D[N]] != 0;
        const float zP = Z[P], zN = Z[N];
        const float rP = pHasReceiver ? Z[P + step[D[P]]] : -99.0f;
        const float rN = nHasReceiver ? Z[N + step[D[N]]] : -99.0f;
        // With P = 10 and a receiver of N at 9, both cells drop to 9 even if N = 12. Were that
        // receiver at 11, neither would change, since the cut may not go above P.
        if (zP >= zN) {
            Z[P] = zN;
            if (nHasReceiver) Z[P] = Z[N] = rN;
        } else if (nHasReceiver && rN <= zP) {
            Z[P] = Z[N] = rN;
        }
        // The outlet level is the highest of both cells after the cut and their receivers. With P
        // = 10, N = 12 and P's receiver at 9, a receiver of N at 9 gives 9, but one at 11 gives
        // 12.
        float L = rP;
        if (Z[P] > L) L = Z[P];
        if (Z[N] > L) L = Z[N];
        if (rN > L) L = rN;
        row[3] = L;
    }

    // Raising every marked watershed to its outlet level.
    for (int r = 1; r <= rows; ++r) {
        const std::int32_t* w = watersheds.rowPtr(r);
        float* z = dem.rowPtr(r);
        for (int c = 1; c <= cols; ++c) {
            const std::int32_t k = w[c];
            if (k <= 0 || k > last) continue;
            const PourPointRow& row = table[static_cast<std::size_t>(k)];
            if (row[5] == 1.0f && ownsPourCell(k) && z[c] < row[3]) z[c] = row[3];
        }
    }
}

void fastBreachSweep(BorderedGrid& dem, const PointerGrid& demD8, const PointerGrid& filledD8,
                     const ProgressFn& progress) {
    const int cols = dem.cols(), rows = dem.rows(), width = dem.width();
    if (cols <= 0 || rows <= 0) return;
    const D8Steps step(width);
    float* Z = dem.data();
    const std::uint8_t* F = filledD8.data();
    const std::uint8_t* D = demD8.data();
    // 1 at the cells some walk has passed, 2 on the ring (no data cell).
    constexpr std::uint8_t kRingCell = 2;
    std::vector<std::uint8_t> passed(dem.size(), kRingCell);
    for (int r = 1; r <= rows; ++r) std::memset(passed.data() + dem.index(1, r), 0, cols);
    for (int c = 2; c <= cols - 1; ++c) {
        for (int r = 2; r <= rows - 1; ++r) {
            const std::size_t start = dem.index(c, r);
            if (D[start] != d8::None) continue;
            float level = Z[start];
            passed[start] = 1;
            for (std::size_t p = start;;) {
                const std::ptrdiff_t s = step[F[p]];
                if (s == 0) break;
                p += s;
                if (passed[p] == kRingCell) break;
                // From level 5, cells of 8, 6, 4 become 5, 5, 4 and the level goes on as 4. A
                // passed cell above the level does not end the walk, because the path beyond it
                // may need lowering again.
                if (Z[p] <= level) {
                    level = Z[p];
                    if (passed[p]) break;
                } else {
                    Z[p] = level;
                }
                passed[p] = 1;
            }
        }
        if (progress) progress(static_cast<float>(c) / static_cast<float>(cols));
    }
}

}  // namespace kuv
