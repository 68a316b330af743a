/*
 * Repeats a pass over the DEM until a stopping test ends the loop, passing the pits of each pass
 * to the caller's `work`. A pass takes flow codes from a flat-fixed copy, turns the cells without
 * a direction into numbered pits, grows these into watersheds and finds their pour points. `work`
 * then changes the DEM in place, and the next pass derives everything from it again. The stopping
 * tests come before `work`, so the last pass only counts.
 */
#include "conditioning/pass_loop.h"

#include <cstring>
#include <unordered_set>
#include <vector>

#include "conditioning/flat_fixing.h"
#include "raster/d8_pointer.h"
#include "raster/neighbours.h"

namespace kuv {

namespace {

// A 64-bit hash of every cell of the grid, ring included.
std::uint64_t gridHash(const BorderedGrid& grid) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    const float* z = grid.data();
    // Hashing bit patterns rather than float values lets NaN cells match themselves from pass to
    // pass.
    for (std::size_t i = 0, n = grid.size(); i < n; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, z + i, sizeof bits);
        h = (h ^ bits) * 0x100000001b3ull;
        h ^= h >> 29;
    }
    return h;
}

}  // namespace

BreachingPassOutcome conditioningPassLoop(BorderedGrid& dem, float gridRes, float flatIncrement,
                                          const PassLoopSettings& settings, const PassWork& work) {
    BreachingPassOutcome outcome;
    const int cols = dem.cols(), rows = dem.rows();
    // An empty grid returns with zero passes and no caption.
    if (cols <= 0 || rows <= 0) return outcome;
    // The pit count of the pass before; the first pass stops on a repeated
    // count only when it finds 9999999 pits.
    std::int32_t previousCount = 9999999;
    std::unordered_set<std::uint64_t> startingGrids;
    for (;;) {
        ++outcome.passes;
        if (settings.caption)
            settings.caption(settings.statusPrefix + " (pass: " + std::to_string(outcome.passes) +
                             ")");
        // Taken before the flat fixing, which can already lower cells of the DEM.
        const std::uint64_t startHash = settings.stopOnRepeatedGrid ? gridHash(dem) : 0;

        // D8 from a flat-fixed copy; the DEM grid keeps only the copy's
        // pull-down lowerings.
        PointerGrid d8 = PointerGrid::withRing(cols, rows, 0);
        {
            BorderedGrid copy(dem.colLo(), dem.colHi(), dem.rowLo(), dem.rowHi(), 0.0f);
            for (int r = 0; r <= rows + 1; ++r)
                std::memcpy(copy.rowPtr(r), dem.rowPtr(r), sizeof(float) * (cols + 2));
            fixFlatCells(copy, dem, flatIncrement, settings.progress);
            calcD8Pointer(copy, {}, d8, 0, rows + 1, 0, cols + 1, gridRes,
                          settings.pointerProgress);
        }

        PitWatershedGrid pits;
        {
            // Cells that are not pits hold NaN, which the grouping treats as one value, so they
            // never join a pit with a numeric elevation. Touching pit cells of equal DEM elevation
            // form one pit.
            BorderedGrid pitGrid = BorderedGrid::withRing(cols, rows, kNotAPit);
            const bool report = settings.pitGridProgress && settings.progress;
            for (int r = 1; r <= rows; ++r) {
                if (r >= 2 && r <= rows - 1) {
                    const std::uint8_t* d = d8.rowPtr(r);
                    const float* z = dem.rowPtr(r);
                    float* p = pitGrid.rowPtr(r);
                    for (int c = 2; c <= cols - 1; ++c)
                        if (d[c] == d8::None) p[c] = z[c];
                }
                if (report) settings.progress(static_cast<float>(r) / static_cast<float>(rows));
            }
            groupPitCells(pitGrid, pits, settings.progress);
        }

        // Only pit cells keep their group (its number plus one, so that a
        // pit whose value equals no other, not even itself, still counts);
        // the groups left are numbered 1..pitCount in the order of their
        // group numbers.
        std::int32_t highest = 0;
        for (int r = 1; r <= rows; ++r) {
            std::int32_t* g = pits.rowPtr(r);
            const std::uint8_t* d = d8.rowPtr(r);
            const bool innerRow = r >= 2 && r <= rows - 1;
            for (int c = 1; c <= cols; ++c) {
                const bool pit = innerRow && c >= 2 && c <= cols - 1 && d[c] == d8::None;
                g[c] = pit ? g[c] + 1 : 0;
                if (g[c] > highest) highest = g[c];
            }
        }
        std::int32_t pitCount = 0;
        {
            std::vector<std::int32_t> id(static_cast<std::size_t>(highest) + 1, 0);
            for (int r = 1; r <= rows; ++r) {
                const std::int32_t* g = pits.rowPtr(r);
                for (int c = 1; c <= cols; ++c)
                    if (g[c] != 0) id[g[c]] = 1;
            }
            // The running sum turns used marks into consecutive numbers: with groups 2 and 5 in
            // use, 0 0 1 0 0 1 becomes 0 0 1 1 1 2, so 2 maps to 1, 5 to 2, and the last element
            // is the count.
            for (std::size_t k = 1; k < id.size(); ++k) id[k] += id[k - 1];
            pitCount = id.back();
            for (int r = 1; r <= rows; ++r) {
                std::int32_t* g = pits.rowPtr(r);
                for (int c = 1; c <= cols; ++c)
                    if (g[c] != 0) g[c] = id[g[c]];
            }
        }

        outcome.pitsLeft = pitCount;
        // Counts of 12, 9, 9 stop the third pass, after `work` has run twice.
        if (pitCount == 0 || pitCount == previousCount) break;
        // Catches cycles the count test misses, such as counts alternating 5, 7, 5, 7.
        if (settings.stopOnRepeatedGrid && !startingGrids.insert(startHash).second) {
            outcome.cycled = true;
            break;
        }
        previousCount = pitCount;

        // The pit numbers are the seeds here and the grid is overwritten with watersheds, which
        // the pour-point search needs complete.
        labelPitWatersheds(d8, pits, settings.progress);
        PourPointTable table = makePourPointTable(pitCount);
        findPourPoints(pits, dem, table, settings.edgeCells, settings.progress);
        work(dem, d8, pits, table, pitCount);
    }
    return outcome;
}

}  // namespace kuv
