/*
 * Loads a DEM for the derivative procedures and saves their results. The header comes first, as
 * its rows and columns size the grid and the data check.
 */
#include "terrain/derivative_files.h"

#include "raster/image_io.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv::terrain {

bool readDerivativeInput(const std::filesystem::path& asciiDEM, double conversionFactor,
                         bool refuseRing, ImageHeader& header, BorderedGrid& dem) {
    if (!readInputHeader(asciiDEM, header)) return false;
    if (refuseCellSize(header)) return false;
    // Checked before the grid is allocated, so a header that doesn't match its data costs no
    // memory.
    if (!dataFileFits(asciiDEM, header.rows, header.cols)) return showFileNotRead();
    dem = BorderedGrid::withRing(header.cols, header.rows);
    if (!readImage(asciiDEM, dem, kRingValue, conversionFactor)) {
        dem.release();
        return false;
    }
    // Runs on the converted values, since readImage has already applied conversionFactor.
    if (refuseRing ? refuseRingValues(dem) : refuseNonFiniteValues(dem)) {
        dem.release();
        return false;
    }
    return true;
}

bool writeDerivative(const HeaderTemplate& templ, const BorderedGrid& result,
                     std::filesystem::path& outputFile) {
    return writeImageWhole(templ, result, outputFile, 1, result.rowHi(), 1, result.colHi(),
                           "float");
}

}  // namespace kuv::terrain
