#include "conditioning/fill_jenson_domingue.h"

#include <cstring>
#include <string>
#include <vector>

#include "conditioning/flat_fixing.h"
#include "conditioning/flat_increment.h"
#include "conditioning/pit_analysis.h"
#include "host/host.h"
#include "raster/d8_pointer.h"
#include "raster/image_io.h"
#include "raster/neighbours.h"
#include "raster/tool_input.h"

namespace kuv {

namespace {

void rowProgress(int r, int rows) {
    host().progress(static_cast<float>(r) / static_cast<float>(rows));
}

// Raises every interior cell (rows and columns 2 to n - 1) whose eight
// neighbours are all strictly higher to the lowest of them, in place, north
// to south and west to east.
void fillSingleCellPits(BorderedGrid& dem) {
    const int cols = dem.cols(), rows = dem.rows(), width = dem.width();
    const d8::Offsets off(width);
    float* Z = dem.data();
    for (int r = 2; r <= rows - 1; ++r) {
        for (int c = 2; c <= cols - 1; ++c) {
            const std::size_t i = dem.index(c, r);
            const float z = Z[i];
            float lowest = Z[i + off[0]];
            bool pit = lowest > z;
            for (int k = 1; k < 8 && pit; ++k) {
                const float e = Z[i + off[k]];
                pit = e > z;
                if (e < lowest) lowest = e;
            }
            if (pit) Z[i] = lowest;
        }
        rowProgress(r, rows);
    }
}

bool isPitCell(const PointerGrid& d8, int c, int r, int cols, int rows) {
    return r >= 2 && r <= rows - 1 && c >= 2 && c <= cols - 1 && d8(c, r) == d8::None;
}

}  // namespace

SpillFillOutcome jensonDomingueFill(BorderedGrid& dem, float gridRes, float flatIncrement,
                                    bool fixFlats) {
    SpillFillOutcome outcome;
    const int cols = dem.cols(), rows = dem.rows();
    if (cols <= 0 || rows <= 0) return outcome;
    Host& h = host();

    h.setStatusCaption("Running: Filling Depressions (filling pits)");
    fillSingleCellPits(dem);

    std::int32_t previousCount = 9999999;
    std::vector<float> spillTable;
    for (;;) {
        ++outcome.passes;
        h.setStatusCaption("Running: Filling Depressions (pass: " + std::to_string(outcome.passes) +
                           ")");

        // Flow directions from a flat-fixed copy; the working DEM keeps the
        // copy's absorption lowerings but none of its raises.
        PointerGrid d8;
        {
            BorderedGrid copy = dem;
            fixFlatCells(copy, dem, flatIncrement, hostProgress());
            d8 = PointerGrid::withRing(cols, rows, 0);
            calcD8Pointer(copy, {}, d8, 0, rows + 1, 0, cols + 1, gridRes);
        }

        LabelGrid groups;
        {
            BorderedGrid pitGrid = BorderedGrid::withRing(cols, rows, kNotAPit);
            for (int r = 2; r <= rows - 1; ++r)
                for (int c = 2; c <= cols - 1; ++c)
                    if (d8(c, r) == d8::None) pitGrid(c, r) = dem(c, r);
            groupPitCells(pitGrid, groups, hostProgress());
        }

        // Only pit cells keep a number (their group's number plus one, so
        // that every group's cells keep one); the surviving groups are
        // numbered 1..groupCount in the order of their old numbers.
        std::int32_t highest = 0;
        for (int r = 1; r <= rows; ++r) {
            std::int32_t* g = groups.rowPtr(r);
            for (int c = 1; c <= cols; ++c) {
                g[c] = isPitCell(d8, c, r, cols, rows) ? g[c] + 1 : 0;
                if (g[c] > highest) highest = g[c];
            }
        }
        std::vector<std::int32_t> present(static_cast<std::size_t>(highest) + 1, 0);
        for (int r = 1; r <= rows; ++r) {
            const std::int32_t* g = groups.rowPtr(r);
            for (int c = 1; c <= cols; ++c)
                if (g[c] != 0) present[g[c]] = 1;
        }
        for (std::size_t k = 1; k < present.size(); ++k) present[k] += present[k - 1];
        const std::int32_t groupCount = present.back();
        for (int r = 1; r <= rows; ++r) {
            std::int32_t* g = groups.rowPtr(r);
            for (int c = 1; c <= cols; ++c)
                if (g[c] != 0) g[c] = present[g[c]];
        }
        present = {};

        if (groupCount == 0 || groupCount == previousCount) {
            outcome.pitsLeft = groupCount;
            break;
        }
        previousCount = groupCount;

        labelPitWatersheds(d8, groups, hostProgress());
        d8.release();
        findPourPoints(groups, dem, groupCount, spillTable, hostProgress());
        for (int r = 1; r <= rows; ++r) {
            const std::int32_t* g = groups.rowPtr(r);
            float* z = dem.rowPtr(r);
            for (int c = 1; c <= cols; ++c)
                if (g[c] != 0 && z[c] < spillTable[g[c]]) z[c] = spillTable[g[c]];
        }
    }

    if (fixFlats) {
        h.setStatusCaption("Running: Fill Depressions (fixing flats)");
        BorderedGrid finalGrid = BorderedGrid::withRing(cols, rows, kBorder);
        for (int r = 1; r <= rows; ++r)
            std::memcpy(finalGrid.rowPtr(r) + 1, dem.rowPtr(r) + 1, sizeof(float) * cols);
        fixFlatCells(finalGrid, dem, flatIncrement, hostProgress());
        dem = std::move(finalGrid);
    }
    return outcome;
}

bool fillToSpillLevels(const std::filesystem::path& demHeaderPath,
                       std::filesystem::path& outputFile, double conversionFactor, bool fixFlats) {
    return withMemoryGuard([&] {
        ImageHeader header;
        BorderedGrid dem;
        if (!readInputImage(demHeaderPath, header, dem, kBorder, conversionFactor)) return false;
        if (refuseRingValues(dem) || refuseCellSize(header)) return false;
        const SpillFillOutcome outcome =
            jensonDomingueFill(dem, header.gridRes, flatIncrementForMax(header.max), fixFlats);
        host().setStatusCaption("Running: Fill Depressions (writing file)");
        if (!writeImage(demHeaderPath, std::move(dem), outputFile, 1, header.rows, 1, header.cols,
                        "float"))
            return false;
        if (outcome.pitsLeft > 0)
            host().message(MessageIcon::Exclamation, kTitleWarning,
                           "The filling passes stopped with " + std::to_string(outcome.pitsLeft) +
                               (outcome.pitsLeft == 1 ? " pit" : " pits") +
                               " left, so the output still holds depressions.");
        return true;
    });
}

}  // namespace kuv
