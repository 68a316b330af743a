/*
 * Floods the depressions of a DEM with a runoff depth and routes flow over the result. The entry
 * point calls check, which fills an Accepted with paths, header, depression rows and level count,
 * and then model, which works from it. There DRT builds the runoff table, depressFill applies it
 * level by level, and the flooded images are written. Pits and flats are treated only after that,
 * so the routing may see a different surface from the one in the flooded DEM image. The steps
 * return bool, and the first false ends the run without its outputs being kept.
 */
#include "depressions/run_drainage_modeller.h"

#include <atomic>
#include <cmath>

#include "depressions/depression_names.h"
#include "depressions/morphometrics_run.h"
#include "depressions/outlet_ids.h"
#include "depressions/pit_fill.h"
#include "host/host.h"
#include "hydrology/ddnm_routing.h"
#include "hydrology/routing_engine.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/legacy_image_io.h"
#include "raster/message_texts.h"
#include "raster/number_text.h"
#include "raster/ring_value.h"
#include "raster/row_strips.h"
#include "raster/run_outputs.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace ddnm {

namespace {

// The step images all pass through here, so they share the DEM's header as template, the run's
// base name and the type "float", whatever T is. The bounds 1 to totalRow and 1 to totalCol leave
// the ring out of the image.
template <class T>
bool writeImage(const ModellerRun& run, const LegacyGrid<T>& grid, const std::string& suffix) {
    fs::path out = depressionImagePath(run.workingDirectory, run.baseName, suffix);
    return writeLegacyImage({run.demHeader, run.demInfo}, grid, out, 1, run.totalRow, 1,
                            run.totalCol, "float");
}

// The area is finished in place before the move, so the file and the caller's matrixCatchArea hold
// the same values. `area` is moved from afterwards and must not be read again.
bool writeArea(const ModellerRun& run, LegacyGrid<double>& area,
               LegacyGrid<double>& matrixCatchArea, const char* suffix) {
    finishArea(area, run.gridRes, run.lnOutput);
    matrixCatchArea = std::move(area);
    return writeImage(run, matrixCatchArea, suffix);
}

}  // namespace

std::string missingImageText(const fs::path& path) {
    return "The image " + path.string() +
           " is missing or does not fit the DEM. Run Morphometrics and Connectivity on this DEM "
           "first.";
}

bool DRT(const ModellerRun& run, RunoffTable& matRunoff, double rainfall,
         const std::vector<DifLine>& matrixDepressInfo, LegacyGrid<std::uint8_t>& matOutletCA,
         int numNestedLevels, std::int32_t outletId) {
    // Filled before the outlet test, because the flooding needs the table even when there is no
    // outlet and no watershed image is read.
    matRunoff = cascadeRunoff(rainfall, matrixDepressInfo);
    if (outletId == 0) return true;
    std::vector<std::uint8_t> pending = connectedToOutlet(matRunoff, matrixDepressInfo, outletId);
    LegacyGrid<int> watersheds(run.totalRow, run.totalCol);
    // Between turns only markWatersheds can change `pending`. Once no flag in it is set, the
    // remaining level images are not read.
    for (int k = 1; k <= numNestedLevels; ++k) {
        bool any = false;
        for (const std::uint8_t p : pending) any |= p != 0;
        if (!any) break;
        const fs::path path =
            depressionImagePath(run.workingDirectory, run.baseName, watershedSuffix(k));
        if (!readLegacyImage(path, watersheds, 9999, 1, run.totalRow, run.totalCol)) return false;
        markWatersheds(watersheds, pending, matOutletCA);
    }
    return true;
}

// The null argument is what separates D8 from Rho8: both use singleFlowPointer, and Rho8 passes
// its random field there.
bool createPointerD8(const ModellerRun& run, const LegacyGrid<double>& matrixB) {
    return writeImage(run, singleFlowPointer(matrixB, run.gridRes, nullptr), "_D8pntr.dep");
}

// The area is computed from the DEM itself and not from the pointer image, so it can be requested
// without the pointer.
bool D8catchArea(const ModellerRun& run, const LegacyGrid<double>& matrixB,
                 LegacyGrid<double>& matrixCatchArea) {
    LegacyGrid<double> area = singleFlowArea(matrixB, run.gridRes, nullptr);
    return writeArea(run, area, matrixCatchArea, "_D8ca.dep");
}

bool createPointerRho8(const ModellerRun& run, const LegacyGrid<double>& matrixB,
                       const LegacyGrid<double>& randomField) {
    return writeImage(run, singleFlowPointer(matrixB, run.gridRes, &randomField), "_Rho8pntr.dep");
}

// Needs the same field that createPointerRho8 was given, or the area would rest on other random
// values than the written pointer.
bool Rho8catchArea(const ModellerRun& run, const LegacyGrid<double>& matrixB,
                   const LegacyGrid<double>& randomField, LegacyGrid<double>& matrixCatchArea) {
    LegacyGrid<double> area = singleFlowArea(matrixB, run.gridRes, &randomField);
    return writeArea(run, area, matrixCatchArea, "_Rho8ca.dep");
}

bool createPointer(const ModellerRun& run, const LegacyGrid<double>& matrixB,
                   LegacyGrid<double>& matrixFlow) {
    matrixFlow = dispersivePointer(matrixB);
    return writeImage(run, matrixFlow, "_FD8pntr.dep");
}

// FD8 and FRho8 share dispersiveArea and differ in its last two arguments: 5 and no random field
// here, 100 and a field in FRho8catchArea.
bool catchArea(const ModellerRun& run, const LegacyGrid<double>& matrixB,
               LegacyGrid<double>& matrixCatchArea) {
    LegacyGrid<double> area = dispersiveArea(matrixB, run.gridRes, 5, nullptr);
    return writeArea(run, area, matrixCatchArea, "_FD8ca.dep");
}

bool createFRho8Pointer(const ModellerRun& run, const LegacyGrid<double>& matrixB,
                        LegacyGrid<double>& matrixFlow, const LegacyGrid<double>&) {
    // The codes depend only on which neighbours are lower.
    matrixFlow = dispersivePointer(matrixB);
    // For the same DEM these codes equal those of createPointer; only the file suffix differs.
    return writeImage(run, matrixFlow, "_FRho8pntr.dep");
}

bool FRho8catchArea(const ModellerRun& run, const LegacyGrid<double>& matrixB,
                    LegacyGrid<double>& matrixCatchArea, const LegacyGrid<double>& randomField) {
    LegacyGrid<double> area = dispersiveArea(matrixB, run.gridRes, 100, &randomField);
    return writeArea(run, area, matrixCatchArea, "_FRho8ca.dep");
}

LegacyGrid<double> randomFieldFor(int totalRow, int totalCol) {
    const Grid<float> drawn = drawRandomField(totalCol, totalRow, host().random());
    LegacyGrid<double> field(totalRow, totalCol, 0.0);
    // The draws are made in order above; each cell's rounding is its own.
    speed::forEachRowStrip(
        totalRow,
        [&](int first, int end) {
            // Strips count rows from 0 and the grids from 1, so a strip from 0 to 16 covers rows 1
            // to 16.
            for (int r = first + 1; r <= end; ++r) {
                const float* from = drawn.rowPtr(r);
                double* to = &field(r, 1);
                // The rounding replaces the widened float by the double nearest to its thousandth:
                // 0.123f times 1000.0 is about 123.0000034, lround gives 123, and the cell gets
                // 123 / 1000.0.
                for (int c = 0; c < totalCol; ++c)
                    to[c] = static_cast<double>(std::lround(from[c] * 1000.0)) / 1000.0;
            }
        },
        16);
    return field;
}

}  // namespace ddnm

namespace {

bool badDepth() {
    return refuse(kTitleErrorLowerHas, "Invalid file threshold value.");
}

// What check hands to model. It is complete only when check has returned true.
struct Accepted {
    fs::path asciiDEM;
    fs::path infoFile;
    ImageHeader header;
    double rainfall = 0;
    // 0 stands for no outlet; the value is free for that because a typed outlet below 1 is
    // refused.
    std::int32_t outletId = 0;
    // The largest nesting level in `rows`. It stays 0 when the file lists no depression, and then
    // no level image is asked for.
    int numNestedLevels = 0;
    // Indexed by depression id. Entry 0 is not a depression, so the ids run from 1 to size() - 1.
    std::vector<DifLine> rows;
};

// Compares the grid size in the header only; cell values are not read until model runs. The order
// of the tests matters, since h.rows and h.cols mean something only after readHeader has
// succeeded.
bool headerFits(const fs::path& path, const ImageHeader& dem) {
    ImageHeader h;
    return fileExists(path) && readHeader(path, h) && h.rows == dem.rows && h.cols == dem.cols;
}

// Later tests lean on earlier ones: the rows are held against the header, and the outlet id
// against the rows. After a false return `in` may be partly filled.
bool check(const DrainageModellerOptions& options, Accepted& in) {
    if (trimmed(options.runoffText).empty()) return badDepth();
    in.asciiDEM = resolveName(options.demName, ".dep");
    if (!fileExists(in.asciiDEM)) {
        showDemMissing();
        return false;
    }
    in.infoFile = resolveName(options.infoFileName, ".dif");
    if (!fileExists(in.infoFile))
        return refuse(kTitleError, "Depression info file does not exist.");
    const std::optional<double> depth = parseNumber(trimmed(options.runoffText));
    // Written as a negated >= so that a NaN is refused along with negative depths; isfinite turns
    // away infinity. A depth of 0 is accepted.
    if (!depth || !(*depth >= 0) || !std::isfinite(*depth)) return badDepth();
    in.rainfall = *depth;
    if (!readInputHeader(in.asciiDEM, in.header)) return false;
    if (refuseCellSize(in.header)) return false;
    int lineNum = 0;
    if (!prepareInfoFile(in.infoFile, in.rows, lineNum)) return false;
    for (std::size_t k = 1; k < in.rows.size(); ++k) {
        const DifLine& d = in.rows[k];
        // Row and column 0 pass, as do the last row and column. The level must be a whole number
        // from 1 up, because it is cast to int below and selects the level images: 2.5 is refused
        // since its floor is 2.
        const bool outside = d.outletRow < 0 || d.outletRow > in.header.rows ||
                             d.outletColumn < 0 || d.outletColumn > in.header.cols ||
                             !(d.nestingLevel >= 1) || d.nestingLevel != std::floor(d.nestingLevel);
        // Only an interior depression must have an outlet elevation below the ring value; other
        // edge types are exempt.
        const bool noOutlet = d.edgeType == EdgeType::Interior && !(d.outletElevation < kRingValue);
        if (outside || noOutlet)
            return refuse(kTitleError, "The depression info file " + in.infoFile.string() +
                                           " does not fit the DEM " + in.asciiDEM.string() +
                                           " (depression " + std::to_string(k) + ").");
        // Levels 1, 3 and 2 give 3 here, so images for levels 1 to 3 are required below, whichever
        // of them the rows use.
        in.numNestedLevels = std::max(in.numNestedLevels, static_cast<int>(d.nestingLevel));
    }
    const std::vector<std::int32_t> cycle = findSpillCycle(in.rows);
    if (!cycle.empty()) return refuse(kTitleError, spillCycleText(cycle, in.infoFile));
    if (!trimmed(options.outletText).empty()) {
        const std::optional<std::int32_t> outlet = parseOutletId(options.outletText);
        if (!outlet) return refuse(kTitleError, "Outlet contains non-numeric values.");
        // size() counts entry 0, so a vector of 5 rows allows ids 1 to 4. Testing for less than 1
        // first keeps a negative id out of the unsigned cast.
        if (*outlet < 1 || static_cast<std::size_t>(*outlet) >= in.rows.size())
            return refuse(kTitleError, noDepressionText(*outlet, in.infoFile));
        in.outletId = *outlet;
    }
    const fs::path wd = host().workingDirectory();
    const std::string base = depressionBaseName(in.asciiDEM);
    // The images are looked up here so that a missing one is reported before onAccepted, not
    // halfway through the flooding. The extent images are always needed, the watershed images only
    // with an outlet.
    for (int j = 1; j <= in.numNestedLevels; ++j) {
        const fs::path extent = depressionImagePath(wd, base, extentSuffix(j));
        if (!headerFits(extent, in.header))
            return refuse(kTitleError, ddnm::missingImageText(extent));
    }
    if (in.outletId)
        for (int k = 1; k <= in.numNestedLevels; ++k) {
            const fs::path shed = depressionImagePath(wd, base, watershedSuffix(k));
            if (!headerFits(shed, in.header))
                return refuse(kTitleError, ddnm::missingImageText(shed));
        }
    return true;
}

// Does the work on what check accepted. Full-size grids are released or go out of scope once their
// last use is over, which limits how many are held together.
bool model(const DrainageModellerOptions& options, Accepted& in) {
    Host& h = host();
    ddnm::ModellerRun run;
    run.demHeader = in.asciiDEM;
    run.demInfo = in.header;
    run.workingDirectory = h.workingDirectory();
    run.baseName = depressionBaseName(in.asciiDEM);
    run.totalRow = in.header.rows;
    run.totalCol = in.header.cols;
    run.gridRes = in.header.gridRes;
    run.lnOutput = options.lnOutput;

    if (!checkDataFile(in.asciiDEM, in.header)) return false;
    LegacyGrid<double> matrixB(run.totalRow, run.totalCol);
    if (!readLegacyImage(in.asciiDEM, matrixB, kRingValue, conversionFactorFor(options.unit),
                         run.totalRow, run.totalCol))
        return false;
    // A data cell at or above kRingValue could not be told from the ring, so such a DEM stops the
    // run. Each strip gathers its result in a local flag and touches the atomic once at most,
    // after its loops.
    std::atomic<bool> ringReached{false};
    const int cols = run.totalCol;
    speed::forEachRowStrip(
        run.totalRow,
        [&](int first, int end) {
            bool reached = false;
            for (int r = first + 1; r <= end; ++r) {
                const double* row = &matrixB(r, 1);
                for (int c = 0; c < cols; ++c) reached |= row[c] >= kRingValue;
            }
            if (reached) ringReached.store(true);
        },
        16);
    if (ringReached.load()) return showRingReached();
    // Copied before any flooding, so that depressFill starts at level 1 with two equal surfaces.
    LegacyGrid<double> matrixB_2 = matrixB;
    LegacyGrid<std::uint8_t> matOutletCA;
    // Left unallocated without an outlet: DRT then returns before using it, and the masking at the
    // end is skipped.
    if (in.outletId) matOutletCA.allocate(run.totalRow, run.totalCol, 0);

    ddnm::RunoffTable matRunoff;
    // Has to come before the flooding, which takes matRunoff at every level.
    if (!ddnm::DRT(run, matRunoff, in.rainfall, in.rows, matOutletCA, in.numNestedLevels,
                   in.outletId))
        return false;
    LegacyGrid<std::uint8_t> matrixFlatAreas(run.totalRow, run.totalCol, 0);
    {
        // The block ends the extent grid's life before the images are written and the routing
        // grids are made.
        LegacyGrid<int> matrixDepExtent(run.totalRow, run.totalCol);
        // The order from level 1 up matters, because each call gets the surfaces and flat marks
        // that the level before it left.
        for (int j = 1; j <= in.numNestedLevels; ++j) {
            const fs::path path =
                depressionImagePath(run.workingDirectory, run.baseName, extentSuffix(j));
            if (!readLegacyImage(path, matrixDepExtent, 9999, 1, run.totalRow, run.totalCol))
                return false;
            std::int32_t badId = 0;
            if (!ddnm::depressFill(matrixDepExtent, matrixB, matrixB_2, in.rows, j, matrixFlatAreas,
                                   matRunoff, run.gridRes, badId))
                return refuse(kTitleError, "The image " + path.string() +
                                               " holds depression ids that " +
                                               in.infoFile.string() +
                                               " does not list. Run Morphometrics and "
                                               "Connectivity on this DEM again.");
        }
    }
    // Nothing below reads the second surface, so its memory is given back before routing.
    matrixB_2.release();

    // The image writer's warning, once for each character kind it would
    // replace; every image is then named with the replacements made.
    fs::path probe = run.workingDirectory / (run.baseName + ".dep");
    checkOutputName(probe, kLegacyNameCharacters);
    {
        LegacyGrid<float> flooded(run.totalRow, run.totalCol, 0.0f);
        speed::forEachRowStrip(
            run.totalRow,
            [&](int first, int end) {
                for (int r = first + 1; r <= end; ++r) {
                    const std::uint8_t* from = &matrixFlatAreas(r, 1);
                    float* to = &flooded(r, 1);
                    for (int c = 0; c < cols; ++c) to[c] = from[c];
                }
            },
            16);
        if (!ddnm::writeImage(run, flooded, "_floodedAreas.dep")) return false;
    }
    matrixFlatAreas.release();
    if (!ddnm::writeImage(run, matrixB, "_floodedDEM.dep")) return false;

    // Pits go first: a cell of 4.0 whose lowest neighbour is 4.2 is raised to 4.2 and is then
    // level with it, and preprocessFlats gets to see that new flat.
    if (options.fillSinglePixelPits) pitFill(matrixB);
    ddnm::preprocessFlats(matrixB);

    LegacyGrid<double> matrixCatchArea;
    // Carries the result from the pointer to the area: a failed pointer image skips the area, and
    // the routing needs only one test after the switch.
    bool ok = true;
    switch (options.algorithm) {
        case FlowAlgorithm::Rho8:
        case FlowAlgorithm::FRho8: {
            // Drawn once and passed to both steps, so that a Rho8 pointer and area follow the same
            // random values. The draw takes place whichever outputs are chosen.
            const LegacyGrid<double> field = ddnm::randomFieldFor(run.totalRow, run.totalCol);
            LegacyGrid<double> matrixFlow;
            if (options.algorithm == FlowAlgorithm::Rho8) {
                if (options.pointerFile) ok = ddnm::createPointerRho8(run, matrixB, field);
                if (ok && options.catchmentArea)
                    ok = ddnm::Rho8catchArea(run, matrixB, field, matrixCatchArea);
            } else {
                if (options.pointerFile)
                    ok = ddnm::createFRho8Pointer(run, matrixB, matrixFlow, field);
                matrixFlow.release();  // written; the area needs no codes
                if (ok && options.catchmentArea)
                    ok = ddnm::FRho8catchArea(run, matrixB, matrixCatchArea, field);
            }
            break;
        }
        case FlowAlgorithm::FD8: {
            LegacyGrid<double> matrixFlow;
            if (options.pointerFile) ok = ddnm::createPointer(run, matrixB, matrixFlow);
            matrixFlow.release();  // written; the area needs no codes
            if (ok && options.catchmentArea) ok = ddnm::catchArea(run, matrixB, matrixCatchArea);
            break;
        }
        // Takes D8 and also whatever value has no case of its own.
        default:
            if (options.pointerFile) ok = ddnm::createPointerD8(run, matrixB);
            if (ok && options.catchmentArea) ok = ddnm::D8catchArea(run, matrixB, matrixCatchArea);
            break;
    }
    if (!ok) return false;
    // Without the area option matrixCatchArea was never filled, so both conditions are needed.
    if (in.outletId && options.catchmentArea) {
        speed::forEachRowStrip(
            run.totalRow,
            [&](int first, int end) {
                for (int r = first + 1; r <= end; ++r) {
                    const std::uint8_t* mask = &matOutletCA(r, 1);
                    double* to = &matrixCatchArea(r, 1);
                    // A mask of 0 turns the cell to 0 and a mask of 1 keeps it: 37.5 becomes 0 or
                    // stays 37.5. The values are those writeArea finished, so with lnOutput it is
                    // the logarithm that is multiplied.
                    for (int c = 0; c < cols; ++c) to[c] = mask[c] * to[c];
                }
            },
            16);
        if (!ddnm::writeImage(run, matrixCatchArea, "_MaskedCA.dep")) return false;
    }
    return true;
}

}  // namespace

bool runDrainageNetworkModeller(DrainageModellerOptions& options,
                                const std::function<void()>& onAccepted) {
    Accepted in;
    if (!check(options, in)) return false;
    if (onAccepted) onAccepted();
    // Declared before `outputs` and so destroyed after it: on failure the replaced files are put
    // back before the status object goes.
    StatusForRun status(kDrainageModellerStatus);
    // A run that fails after its first image puts back what it replaced.
    RunOutputs outputs;
    if (!withMemoryGuard([&] { return model(options, in); })) return false;
    // Must follow model's success directly; leaving the function without this call is what makes
    // `outputs` undo the run.
    outputs.keep();
    return true;
}

}  // namespace kuv
