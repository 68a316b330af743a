/*
 * Marks source cells 0 and the others unreached in the distance grid, then has settleSpread lower
 * it in place. The image's header supplies the size both grids must match and the cell size for
 * the sweeps.
 */
#include "raster/run_calc_spread.h"

#include <string>

#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/spread.h"
#include "raster/tool_input.h"

namespace kuv {

int moduleRows = 0;
int moduleCols = 0;
float moduleCellSize = 0.0f;

namespace {

// Distances no cell reaches, on the ring and before a cell is reached.
constexpr float kUnreached = 9999999.0f;

// The grid must reach one cell beyond the image on each side: for 3 columns and 2 rows, columns
// 0..4 and rows 0..3.
bool ringedTo(const BorderedGrid& grid, int cols, int rows) {
    return grid.colLo() == 0 && grid.colHi() == cols + 1 && grid.rowLo() == 0 &&
           grid.rowHi() == rows + 1;
}

}  // namespace

bool calcSpread(BorderedGrid& distance, const BorderedGrid& seed,
                const std::filesystem::path& headerPath) {
    ImageHeader header{};
    if (!readHeader(headerPath, header)) {
        refuse(kTitleError,
               "The header of the image " + headerPath.string() + " could not be read.");
        return false;
    }
    // Stored before the grids are checked, so a call refused for their size has already replaced
    // these values; an unreadable header leaves them alone.
    moduleCols = header.cols;
    moduleRows = header.rows;
    moduleCellSize = header.gridRes;
    const int rows = moduleRows, cols = moduleCols;
    if (!ringedTo(distance, cols, rows) || !ringedTo(seed, cols, rows)) {
        refuse(kTitleError,
               "The grids do not match the size of the image " + headerPath.string() + ".");
        return false;
    }

    // Ring and non-sources unreached, sources 0.
    for (int r = 0; r <= rows + 1; ++r) {
        float* d = distance.rowPtr(r);
        const float* s = seed.rowPtr(r);
        const bool ringRow = (r == 0 || r == rows + 1);
        for (int c = 0; c <= cols + 1; ++c) {
            const bool ring = ringRow || c == 0 || c == cols + 1;
            // The ring is tested first, so a nonzero seed there is no source; inside, a NaN seed
            // counts as one, since it does not equal 0.
            d[c] = (ring || s[c] == 0.0f) ? kUnreached : 0.0f;
        }
    }

    // Sweeps cycle through eight orders until one lowers no cell.
    SpreadHooks hooks;
    hooks.pass = [](long long n) {
        host().setStatusCaption("Running: Spread (Pass: " + std::to_string(n) + ")");
    };
    hooks.progress = [](float fraction) { updateProgress(fraction); };
    settleSpread(distance, nullptr, moduleCellSize, kUnreached, hooks);
    return true;
}

}  // namespace kuv
