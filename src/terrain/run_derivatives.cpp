/*
 * Takes one DEM file to one derivative file: the elevations are read through
 * terrain::readDerivativeInput, a result grid is computed in memory, and terrain::writeDerivative
 * stores it under the DEM's header. Slope and aspect share one template, the three curvatures
 * share a helper that replicates the edges first, and the downward slope and shaded relief runs
 * hold the same sequence inline. The public functions add the status texts and pass on the bool,
 * so false covers both a refused input and a failed write.
 */
#include "terrain/run_derivatives.h"

#include "host/host.h"
#include "raster/tool_input.h"
#include "terrain/curvature.h"
#include "terrain/derivative_files.h"
#include "terrain/shaded_relief.h"
#include "terrain/slope_aspect.h"

namespace kuv {

namespace {

// compute is called once, with the grid as read and the cell size. It must return a grid that owns
// its cells, because dem is released before the result is written.
template <class Compute>
bool deriveFile(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                double conversionFactor, Compute&& compute) {
    return withMemoryGuard([&] {
        ImageHeader header;
        BorderedGrid dem;
        // The true asks for the refusal of a DEM that reaches 999999. The curvature helper passes
        // false, since it overwrites the ring before using it.
        if (!terrain::readDerivativeInput(asciiDEM, conversionFactor, true, header, dem))
            return false;
        const BorderedGrid result = compute(dem, header.gridRes);
        // Released ahead of the write so that input and result are not both held while the file is
        // produced. The header is a separate object and still serves as the template.
        dem.release();
        return terrain::writeDerivative({asciiDEM, header}, result, outputFile);
    });
}

bool curvatureFile(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                   double conversionFactor, Curvature kind) {
    return withMemoryGuard([&] {
        ImageHeader header;
        BorderedGrid dem;
        if (!terrain::readDerivativeInput(asciiDEM, conversionFactor, false, header, dem))
            return false;
        // Must precede curvatureGrid, or border cells would take the ring marker for an elevation.
        // Beside an edge cell of 15 the ring then holds 15 instead of 999999.
        replicateEdges(dem);
        const BorderedGrid result = curvatureGrid(dem, header.gridRes, kind);
        dem.release();
        return terrain::writeDerivative({asciiDEM, header}, result, outputFile);
    });
}

}  // namespace

bool calcSlope(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
               double conversionFactor, const std::string& slopeUnits) {
    host().setStatus("Running: Slope");
    const SlopeUnits units = slopeUnitsFromText(slopeUnits);
    // The result is kept in ok so that the status is cleared after a failure too. The lambda can
    // borrow units because deriveFile calls it before returning.
    const bool ok =
        deriveFile(asciiDEM, outputFile, conversionFactor,
                   [&](const BorderedGrid& dem, float g) { return slopeGrid(dem, g, units); });
    host().clearStatus();
    return ok;
}

bool calcAspect(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                double conversionFactor) {
    host().setStatus("Running: Aspect");
    const bool ok = deriveFile(
        asciiDEM, outputFile, conversionFactor,
        [](const BorderedGrid& dem, float g) { return aspectGrid(dem, g, hostProgress()); });
    host().clearStatus();
    return ok;
}

bool calcSlopeD8(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile) {
    Host& h = host();
    h.setStatusCaption("Running: maximum downward slope (pre-processing)");
    return withMemoryGuard([&] {
        ImageHeader header;
        BorderedGrid dem;
        if (!terrain::readDerivativeInput(asciiDEM, 1.0, true, header, dem)) return false;
        // Reached only once the input is accepted; a refused DEM leaves the pre-processing caption
        // standing.
        h.setStatusCaption("Running: maximum downward slope");
        const BorderedGrid result = slopeD8Grid(dem, header.gridRes);
        dem.release();
        return terrain::writeDerivative({asciiDEM, header}, result, outputFile);
    });
}

bool calcPlanCurv(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                  double conversionFactor) {
    host().setStatus("Running: Plan Curvature");
    const bool ok = curvatureFile(asciiDEM, outputFile, conversionFactor, Curvature::Plan);
    host().clearStatus();
    return ok;
}

bool calcProfCurv(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                  double conversionFactor) {
    host().setStatus("Running: Profile Curvature");
    const bool ok = curvatureFile(asciiDEM, outputFile, conversionFactor, Curvature::Profile);
    host().clearStatus();
    return ok;
}

bool calcTanCurv(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                 double conversionFactor) {
    // The caption stays as the caller left it.
    host().processEvents();
    const bool ok = curvatureFile(asciiDEM, outputFile, conversionFactor, Curvature::Tangential);
    host().clearStatus();
    return ok;
}

bool calcShadedRelief(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                      double conversionFactor, double sunAltitude) {
    host().setStatus("Running: Shaded Relief");
    const bool ok = withMemoryGuard([&] {
        ImageHeader header;
        BorderedGrid dem;
        if (!terrain::readDerivativeInput(asciiDEM, conversionFactor, true, header, dem))
            return false;
        const BorderedGrid result = shadedReliefGrid(dem, header.gridRes, sunAltitude);
        dem.release();
        return terrain::writeDerivative({asciiDEM, header}, result, outputFile);
    });
    host().clearStatus();
    return ok;
}

}  // namespace kuv
