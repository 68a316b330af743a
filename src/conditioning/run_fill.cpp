/*
 * Fills the depressions of a DEM file by one of two methods and writes the outcome as a new image.
 * runFill checks the names, resolves the paths and picks the method; the two file-level functions
 * each read the DEM, refuse unusable input, fill the grid in place and write it. They can be
 * called without runFill, but then the caller sees to the opening status and to clearing it.
 */
#include "conditioning/run_fill.h"

#include <filesystem>

#include "conditioning/fill_jenson_domingue.h"
#include "conditioning/fill_planchon_darboux.h"
#include "conditioning/flat_increment.h"
#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

bool fillDepressions(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                     double conversionFactor, bool fixFlats) {
    return withMemoryGuard([&] {
        ImageHeader header;
        BorderedGrid dem;
        if (!readInputImage(asciiDEM, header, dem, kRingValue, conversionFactor)) return false;
        // A NaN cell never compares, so the water surface over it would stay
        // unreached (+infinity); a cell at 999999 would meet the ring that the
        // tools filling through this run read as the DEM's edge.
        if (refuseRingValues(dem) || refuseCellSize(header)) return false;
        // With fixFlats off the increment is 0, so filled areas are left level rather than given a
        // slope.
        const float epsilon = fixFlats ? flatIncrementForMax(header.max) : 0.0f;
        planchonDarbouxFill(dem, epsilon, hostStepHooks());
        host().setStatusCaption("Running: Fill Depressions (writing file)");
        // The grid is moved into the writer, so the extents are taken from header.
        return writeImage({asciiDEM, header}, std::move(dem), outputFile, 1, header.rows, 1,
                          header.cols, "float");
    });
}

bool fillToSpillLevels(const std::filesystem::path& demHeaderPath,
                       std::filesystem::path& outputFile, double conversionFactor, bool fixFlats) {
    return withMemoryGuard([&] {
        ImageHeader header;
        BorderedGrid dem;
        if (!readInputImage(demHeaderPath, header, dem, kRingValue, conversionFactor)) return false;
        if (refuseRingValues(dem) || refuseCellSize(header)) return false;
        // Unlike in fillDepressions, the increment is passed even without fixFlats; the flag
        // travels beside it as a separate argument.
        const SpillFillOutcome outcome = jensonDomingueFill(
            dem, header.gridRes, flatIncrementForMax(header.max), fixFlats, hostStepHooks());
        host().setStatusCaption("Running: Fill Depressions (writing file)");
        if (!writeImage({demHeaderPath, header}, std::move(dem), outputFile, 1, header.rows, 1,
                        header.cols, "float"))
            return false;
        // Checked after the write, so an incomplete fill is still saved and returned as a success,
        // with a warning that gives the count.
        if (outcome.pitsLeft > 0)
            host().message(MessageIcon::Exclamation, kTitleWarning,
                           "The filling passes stopped with " + std::to_string(outcome.pitsLeft) +
                               (outcome.pitsLeft == 1 ? " pit" : " pits") +
                               " left, so the output still holds depressions.");
        return true;
    });
}

bool runFill(FillOptions& options, const std::function<void()>& onAccepted) {
    Host& h = host();
    if (trimmed(options.demName).empty() || trimmed(options.outputName).empty())
        return refuse(kTitleErrorLowerHas, kNoDemOrOutputName);
    const std::filesystem::path demHeaderPath = resolveName(options.demName);
    if (!fileExists(demHeaderPath)) {
        showDemMissing();
        return false;
    }
    std::filesystem::path output = resolveName(options.outputName);
    const double conversionFactor = conversionFactorFor(options.unit);

    // The refusals above return without getting here, so a refused run never triggers the
    // callback.
    if (onAccepted) onAccepted();
    h.setStatus("Running: Fill Depressions (pre-processing)");
    const bool filled =
        options.method == FillMethod::PlanchonDarboux
            ? fillDepressions(demHeaderPath, output, conversionFactor, options.fixFlats)
            : fillToSpillLevels(demHeaderPath, output, conversionFactor, options.fixFlats);
    // Comes on top of the message the failing step has already shown, and clearStatus follows on
    // both outcomes.
    if (!filled) h.message(MessageIcon::None, "", "Filling operation failed.");
    h.clearStatus();
    return filled;
}

}  // namespace kuv
