/*
 * Runs a depression fill from option values and offers the same run to other tools as a function
 * that returns a grid. runFill checks and resolves the names, picks one of two fill methods and
 * reports through the host. runFillWorker points that run at a scratch image and then reads the
 * image back into the caller's grid, so both routes share the same checks and messages.
 */
#include "conditioning/fill_worker.h"

#include <filesystem>

#include "conditioning/fill_jenson_domingue.h"
#include "conditioning/fill_planchon_darboux.h"
#include "host/host.h"
#include "raster/atomic_file.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/tool_input.h"

namespace kuv {

double conversionFactorFor(ElevationUnit unit) {
    switch (unit) {
        case ElevationUnit::Meters:
            return kMeters;
        case ElevationUnit::Decimeters:
            return kDecimeters;
        case ElevationUnit::Centimeters:
            return kCentimeters;
        case ElevationUnit::Feet:
            return kFeet;
    }
    // Reached only by a value outside the enumerators, which then counts as metres.
    return kMeters;
}

bool runFill(const FillOptions& options, const std::function<void()>& onValidated) {
    Host& h = host();
    if (trimmed(options.demName).empty() || trimmed(options.outputName).empty()) {
        h.message(MessageIcon::Exclamation, kTitleErrorLowerHas,
                  "It is necessary to enter a DEM or Output name.");
        return false;
    }
    const std::filesystem::path demHeaderPath = resolveName(options.demName);
    if (!fileExists(demHeaderPath)) {
        showDemMissing();
        return false;
    }
    std::filesystem::path output = resolveName(options.outputName);
    const double conversionFactor = conversionFactorFor(options.unit);

    // Called only after both refusals above have returned, so a caller that hides its window here
    // keeps it open on bad input.
    if (onValidated) onValidated();
    h.setStatus("Running: Fill Depressions (pre-processing)");
    const bool filled =
        options.method == FillMethod::PlanchonDarboux
            ? fillDepressions(demHeaderPath, output, conversionFactor, options.fixFlats)
            : fillToSpillLevels(demHeaderPath, output, conversionFactor, options.fixFlats);
    if (!filled) h.message(MessageIcon::None, "", "Filling operation failed.");
    h.clearStatus();
    return filled;
}

bool runFillWorker(const std::string& demName, bool fixFlats, BorderedGrid& filled) {
    // Emptied before anything can fail, so a failed fill cannot leave the caller with an old grid.
    filled.release();
    std::filesystem::path scratch = uniqueScratchName(host().workingDirectory(), "tmpFill", ".dep");
    // Set up before the fill runs, so the early return below is covered as well.
    ScratchImage removeOnExit(scratch);
    FillOptions options;
    options.demName = demName;
    options.outputName = scratch.string();
    options.fixFlats = fixFlats;
    if (!runFill(options)) return false;
    return withMemoryGuard([&] {
        ImageHeader header;
        return readInputImage(scratch, header, filled, kBorder, 1.0);
    });
}

}  // namespace kuv
