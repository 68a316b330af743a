/*
 * Drains the flat areas of a DEM file and writes the result. runFlatDrainage does the work from
 * image names; flatDrainageWorker serves callers that hold a grid in memory, by saving it to a
 * scratch image and running the same procedure on that. Elevations are read with a factor of 1, so
 * a grid already converted by its caller is not scaled twice.
 */
#include "conditioning/run_flat_drainage.h"

#include <filesystem>
#include <functional>
#include <string>
#include "conditioning/flat_drainage.h"
#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/ring_value.h"
#include "raster/scratch_files.h"
#include "raster/tool_input.h"

namespace kuv {

bool runFlatDrainage(FlatDrainageOptions& options, const std::function<void()>& onAccepted) {
    Host& h = host();
    const std::filesystem::path demHeader = resolveName(options.demName);
    if (!fileExists(demHeader)) {
        showDemMissing();
        return false;
    }
    if (trimmed(options.demName).empty() || trimmed(options.outputName).empty())
        return refuse(kTitleErrorLowerHas, kNoDemOrOutputName);
    // Blank text keeps this default; anything else must parse as a number, or the run is refused
    // before onAccepted.
    float increment = kDefaultDrainageIncrement;
    if (!trimmed(options.incrementText).empty()) {
        const auto value = numberFromBox(options.incrementText, kTitleErrorLowerHas,
                                         "The increment value must be a number.");
        if (!value) return false;
        increment = static_cast<float>(*value);
    }
    std::filesystem::path output = resolveName(options.outputName);

    if (onAccepted) onAccepted();
    h.setStatus("Running: Enforce Flat Drainage (pre-processing)");
    const bool written = withMemoryGuard([&] {
        ImageHeader header;
        BorderedGrid dem;
        // The ring test sees only a grid that was read, as a failed read ends the condition first.
        if (!readInputImage(demHeader, header, dem, kRingValue, 1.0) || refuseRingValues(dem))
            return false;
        drainFlats(dem, increment, hostStepHooks());
        h.progress(0.0f);
        h.setStatusCaption("Running: Enforce Flat Drainage (writing file)");
        return writeImage({demHeader, header}, std::move(dem), output, 1, header.rows, 1,
                          header.cols, "float");
    });
    h.clearStatus();
    return written;
}

bool flatDrainageWorker(BorderedGrid&& dem, const HeaderTemplate& templ,
                        const std::string& outputName) {
    // Beside the output, not in a working folder that may not be writable;
    // the scratch images a killed run left there go first.
    const std::filesystem::path folder = resolveName(outputName).parent_path();
    sweepScratchStems(folder, [](std::string_view base) { return base == "tmpBreach"; });
    // Stays in scope until the run below has returned, so the scratch image is still there while
    // it is read back.
    const ScratchStem stem(folder, "tmpBreach", ".dep");
    std::filesystem::path scratch = stem.path();
    // Taken before dem is moved into the writer.
    const int rows = dem.rows(), cols = dem.cols();
    if (!writeImage(templ, std::move(dem), scratch, 1, rows, 1, cols, "float")) return false;
    FlatDrainageOptions options{scratch.string(), outputName, ""};
    return runFlatDrainage(options);
}

}  // namespace kuv
