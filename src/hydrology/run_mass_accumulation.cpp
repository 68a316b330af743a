/*
 * Computes a mass image from elevations, a loading image and an efficiency image. Names, files and
 * p are settled first, then onAccepted is called, and only after that are headers and cells read,
 * so a refusal over size or range comes after acceptance. MassContext carries p, the grid size and
 * the cell size into massAccumulation. A flag shared by the calls keeps two runs from overlapping.
 */
#include "hydrology/run_mass_accumulation.h"

#include <filesystem>
#include <functional>
#include "host/host.h"
#include "hydrology/mass_accumulation.h"
#include "hydrology/routing_engine.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/message_texts.h"
#include "raster/number_text.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {}  // namespace

namespace {

// Held through RunGuard for the length of a run. showCaption lets the host process events, so a
// second start could arrive in mid-run; it is turned away with false.
bool runActive = false;

void showCaption(const char* text) {
    host().setStatusCaption(text);
    host().processEvents();
}

}  // namespace

bool runMassAccumulation(MassAccumulationOptions& options,
                         const std::function<void()>& onAccepted) {
    RunGuard guard(runActive);
    if (!guard.entered()) return false;
    StatusForRun status(masstext::kPreprocessing);

    const std::string demName = trimmed(options.demName);
    const std::string loadingName = trimmed(options.loadingName);
    const std::string efficiencyName = trimmed(options.efficiencyName);
    const std::string outputName = trimmed(options.outputName);
    if (demName.empty() || loadingName.empty() || efficiencyName.empty() || outputName.empty())
        return refuse(kTitleErrorLowerHas, masstext::kNames);
    const fs::path demPath = resolveName(demName, ".dep");
    if (!fileExists(demPath)) {
        showDemMissing();
        return false;
    }
    const fs::path loadingPath = resolveName(loadingName, ".dep");
    if (!fileExists(loadingPath)) return refuse(kTitleError, masstext::kLoadingMissing);
    const fs::path efficiencyPath = resolveName(efficiencyName, ".dep");
    if (!fileExists(efficiencyPath)) return refuse(kTitleError, masstext::kEfficiencyMissing);
    MassContext ctx;
    // The p box is read for FD8 alone; with another method its text is ignored and ctx.p keeps its
    // initial value.
    if (options.method == MassMethod::FD8) {
        const std::string pText = trimmed(options.pText);
        if (pText.empty()) return refuse(kTitleError, masstext::kNoP);
        const std::optional<double> p = parseNumber(pText);
        // Tested after narrowing to float: 1e39 is finite as a double but not as a float, so it is
        // refused. A p of 95 passes and is then cut to 80.
        if (!p || !std::isfinite(static_cast<float>(*p)))
            return refuse(kTitleError, masstext::kBadP);
        ctx.p = std::min(static_cast<float>(*p), 80.0f);
    }
    if (onAccepted) onAccepted();

    return withMemoryGuard([&] {
        ImageHeader header;
        BorderedGrid dem;
        if (!readInputHeader(demPath, header) || refuseCellSize(header)) return false;
        ctx.cols = header.cols;
        ctx.rows = header.rows;
        ctx.gridRes = header.gridRes;
        if (!readInputData(demPath, header, dem, kRingValue, options.unitFactor)) return false;
        if (refuseRingValues(dem)) return false;

        ImageHeader loadingHeader, efficiencyHeader;
        if (!readInputHeader(loadingPath, loadingHeader)) return false;
        if (loadingHeader.cols != ctx.cols || loadingHeader.rows != ctx.rows)
            return refuse(kTitleError, masstext::kDimensions);
        BorderedGrid loading;
        if (!readInputData(loadingPath, loadingHeader, loading, kRingValue, 1.0)) return false;
        if (!readInputHeader(efficiencyPath, efficiencyHeader)) return false;
        // The loading image has already matched the DEM, so matching it here makes all three sizes
        // agree.
        if (efficiencyHeader.cols != loadingHeader.cols ||
            efficiencyHeader.rows != loadingHeader.rows)
            return refuse(kTitleError, masstext::kDimensions);
        // Taken from the header's min and max, so an image outside the range is refused before its
        // cells are read; 0 and 100 themselves pass.
        if (efficiencyHeader.min < 0.0f || efficiencyHeader.max > 100.0f)
            return refuse(kTitleError, masstext::kEfficiencyRange);
        BorderedGrid efficiency;
        if (!readInputData(efficiencyPath, efficiencyHeader, efficiency, kRingValue, 1.0))
            return false;

        showCaption(masstext::kRunning);
        // The DEM is moved in and must not be used afterwards. With 200 rows, row 50 reports 0.25;
        // the casts keep the division from being done in integers.
        BorderedGrid mass = massAccumulation(
            ctx, options.method, std::move(dem), loading, efficiency,
            [&](int r) { host().progress(static_cast<float>(r) / static_cast<float>(ctx.rows)); },
            hostProgress());
        // Neither input is needed once the mass grid exists, so their memory is given back before
        // the file is written.
        loading.release();
        efficiency.release();
        showCaption(masstext::kWriting);
        fs::path out = resolveName(outputName, ".dep");
        return writeImage({demPath, header}, std::move(mass), out, 1, ctx.rows, 1, ctx.cols,
                          "float");
    });
}

}  // namespace kuv
