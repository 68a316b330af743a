/*
 * Takes one impact-reduction job from the typed options to a written image. The names, the DEM's
 * existence and the criteria are checked before onValidated is called; the reading, the passes and
 * the writing then run inside one memory guard, whose result is the return value. A single grid,
 * dem, carries the surface through all steps: the pass loop changes it in place through
 * reduceImpact, the optional flat fixing replaces it, and writeImage takes it over.
 */
#include "conditioning/run_impact_reduction.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include "conditioning/flat_fixing.h"
#include "conditioning/flat_increment.h"
#include "conditioning/impact_reduction.h"
#include "conditioning/pass_loop.h"
#include "conditioning/run_breaching.h"
#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

bool runImpactReduction(ImpactReductionOptions& options, const std::function<void()>& onValidated) {
    if (trimmed(options.demName).empty() || trimmed(options.outputName).empty())
        return refuse(kTitleErrorLowerHas, kNoDemOrOutputName);
    const std::filesystem::path demHeaderPath = resolveName(options.demName);
    if (!fileExists(demHeaderPath)) {
        showDemMissing();
        return false;
    }
    if (!options.minimizeCells && !options.minimizeDifference)
        return refuse(kTitleErrorLowerHas,
                      "At least one criterion must be selected for minimizing.");
    // Both boxes ticked give {1, 1}, so the criteria weigh the same; one ticked gives {1, 0} or
    // {0, 1}. The check above keeps {0, 0} out.
    const ImpactWeights weights{options.minimizeCells ? 1.0f : 0.0f,
                                options.minimizeDifference ? 1.0f : 0.0f};
    if (onValidated) onValidated();
    Host& h = host();
    h.setStatus("Running: Minimum impact approach (pre-processing)");
    const double conversionFactor = conversionFactorFor(options.unit);
    const bool written = withMemoryGuard([&] {
        ImageHeader header;
        BorderedGrid dem;
        if (!readInputImage(demHeaderPath, header, dem, kRingValue, conversionFactor)) return false;
        if (refuseRingValues(dem) || refuseCellSize(header)) return false;
        // Computed afresh in every run, from this DEM's maximum.
        const float increment = flatIncrementForMax(header.max);
        const int cols = dem.cols(), rows = dem.rows();

        PassLoopSettings settings;
        settings.statusPrefix = "Running: Minimum impact approach";
        settings.caption = hostStepHooks().caption;
        settings.pointerProgress = hostProgress();
        settings.progress = hostProgress();
        settings.pitGridProgress = true;
        const ProgressFn progress = settings.progress;
        const BreachingPassOutcome outcome = conditioningPassLoop(
            dem, header.gridRes, increment, settings,
            [&](BorderedGrid& z, const PointerGrid& d8, const PitWatershedGrid& watersheds,
                PourPointTable& table, std::int32_t pitCount) {
                reduceImpact(z, d8, watersheds, table, pitCount, weights, progress);
            });

        std::filesystem::path output = resolveName(options.outputName);
        if (options.fixFlats) {
            h.setStatusCaption("Running: Depression Breaching (fixing flats)");
            BorderedGrid finalCopy = BorderedGrid::withRing(cols, rows, kRingValue);
            // Data cells start at column 1, hence the + 1 on both sides; copying cols values per
            // row leaves the ring of finalCopy at kRingValue. The copy is needed because
            // fixFlatCells takes two separate grids.
            for (int r = 1; r <= rows; ++r)
                std::memcpy(finalCopy.rowPtr(r) + 1, dem.rowPtr(r) + 1, sizeof(float) * cols);
            fixFlatCells(finalCopy, dem, increment, progress);
            // Moving the result back into dem lets the write below serve both cases, with and
            // without flat fixing.
            dem = std::move(finalCopy);
        }
        h.setStatusCaption("Running: Depression Breaching (writing file)");
        if (!writeImage({demHeaderPath, header}, std::move(dem), output, 1, header.rows, 1,
                        header.cols, "float"))
            return false;
        // Pits that remain bring a warning, not a failure: the image is already written, so the
        // run still returns true.
        if (outcome.pitsLeft > 0) warnPitsLeft(outcome.pitsLeft);
        return true;
    });
    // Also reached when the guarded work returns false, so a refused DEM or a failed write doesn't
    // leave a running status behind.
    h.clearStatus();
    return written;
}

}  // namespace kuv
