/*
 * Computes the wetness index, stream power and length-slope images of a DEM.
 * calcSecondaryAttributes checks the entries, then has SecondaryAttributesRun route flow with the
 * chosen algorithm; the resulting catchment area is turned into specific area and combined with
 * slopes. The run object keeps box texts and one RoutingContext that its operations share, so grid
 * size, cell size and any random field must be set in it before routing starts. Each routing
 * operation replaces the context's hooks, which report progress as captions. The images are kept
 * as a set, or not at all.
 */
#include "hydrology/run_secondary_attributes.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "host/host.h"
#include "hydrology/flow_outputs.h"
#include "hydrology/secondary_attributes.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/number_text.h"
#include "raster/ring_value.h"
#include "raster/run_outputs.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

constexpr float kFlatWetness = kRingValue;

// A number that is finite in single precision.
bool isNumber(const std::string& text) {
    // The float test matters because the routing parameters are floats: 1e39 parses as a double
    // but is refused here.
    const std::optional<double> v = parseNumber(text);
    return v && std::isfinite(static_cast<float>(*v));
}

// Text that does not parse gives 0. calcSecondaryAttributes refuses such text for ADRA and
// FD8Quinn beforehand, so the fallback matters only when the class is used without those checks.
float numberOr0(const std::string& text) {
    const std::optional<double> v = parseNumber(text);
    return v ? static_cast<float>(*v) : 0.0f;
}

// The name a driver's status texts carry.
const char* driverName(FlowAlgorithm algorithm) {
    // FRho8 is accumulated by the same catchArea operation as FD8 and shares its name; Rho8 falls
    // to the default, as it is accumulated by D8CA.
    switch (algorithm) {
        case FlowAlgorithm::FD8:
        case FlowAlgorithm::FRho8:
            return "FD8";
        case FlowAlgorithm::DInfinity:
            return "Dinf";
        case FlowAlgorithm::ADRA:
            return "ADRA";
        case FlowAlgorithm::FD8Quinn:
            return "FD8-Quinn";
        default:
            return "D8";
    }
}

void showCaption(const std::string& text) {
    host().setStatusCaption(text);
    host().processEvents();
}

// Set for the length of a run through RunGuard; captions let the host process events, which could
// otherwise start a second run inside the first.
bool runActive = false;

}  // namespace

// Builds the callbacks that turn routing steps and cell counts into captions. They capture by
// value, so they stay valid after this function returns and can be stored in the context.
RoutingHooks secondaryAttributesHooks(FlowAlgorithm algorithm, bool optimizeForMemory) {
    const std::string name = std::string("Running: ") + driverName(algorithm);
    const bool dinf = algorithm == FlowAlgorithm::DInfinity;
    const bool preprocessInMemory =
        algorithm == FlowAlgorithm::FD8 || algorithm == FlowAlgorithm::FRho8 ||
        algorithm == FlowAlgorithm::ADRA || algorithm == FlowAlgorithm::FD8Quinn;
    const bool closesWithName = algorithm == FlowAlgorithm::FD8 ||
                                algorithm == FlowAlgorithm::FRho8 || dinf ||
                                algorithm == FlowAlgorithm::ADRA;
    // The last percentage shown, shared by both callbacks through the pointer; a plain captured
    // int would give each its own copy. It starts at -1, which no percentage equals, so the first
    // count gets a caption even if Accumulate was not signalled.
    auto shown = std::make_shared<long long>(-1);
    RoutingHooks hooks;
    hooks.step = [=](RoutingStep step) {
        switch (step) {
            case RoutingStep::Begin:
                // D-infinity announces its pre-processing here. FD8, FRho8, ADRA and FD8Quinn do
                // so at CutLevels, and only when optimizing for memory; D8 and Rho8 show no such
                // caption.
                if (dinf) showCaption(name + " (pre-processing)");
                break;
            case RoutingStep::CutLevels:
                if (preprocessInMemory && optimizeForMemory)
                    showCaption(name + " (pre-processing)");
                break;
            case RoutingStep::Accumulate:
                *shown = 0;
                // The caption already says 0%, and the shared value was set to 0 to match, so
                // counts that still round to 0 do not show it again.
                showCaption(name + " (0%)");
                break;
            case RoutingStep::Finished:
                if (closesWithName) showCaption(name);
                break;
        }
    };
    hooks.startCellDone = [name, shown, dinf](std::int32_t cellsDone, double cellCount) {
        // Formed as each driver forms it: D-infinity divides first, the
        // others multiply by 100 first.
        const double done = static_cast<double>(cellsDone);
        // With 123 of 1000 cells done the share is 12.3 and the caption reads 12%. The order of
        // operations can change the last bits of the result, and so the rounding of a share that
        // lies next to a half.
        double share = dinf ? done / cellCount * 100.0 : 100.0 * done / cellCount;
        if (share > 100.0) share = 100.0;
        const long long percent = static_cast<long long>(roundToDecimals(share, 0));
        // Skips counts that leave the whole percentage unchanged. With a million cells and a
        // rising count this means about a hundred captions, not a million rounds of event
        // processing.
        if (percent == *shown) return;
        *shown = percent;
        showCaption(name + " (" + std::to_string(percent) + "%)");
    };
    return hooks;
}

// The boxes are kept as text and parsed by the operation that needs them, so a box that the chosen
// algorithm does not use may hold anything.
SecondaryAttributesRun::SecondaryAttributesRun(const SecondaryAttributesOptions& options)
    : txtMaxMu(options.exponentText),
      txtCIT(options.channelThresholdText),
      txtLB(options.lowerBoundText),
      txtUB(options.upperBoundText),
      optSigmoid(options.sigmoidTransition) {
    routing.optimizeForMemory = options.optimizeForMemory;
}

void SecondaryAttributesRun::createPointerD8(const BorderedGrid& matrixB, const fs::path&,
                                             BorderedGrid& matrixFlow) {
    // Clears hooks left by an earlier accumulation, so that building a pointer does not show that
    // accumulation's captions. Callers that want captions must set their hooks after this call.
    routing.hooks = {};
    matrixFlow = kuv::createPointerD8(routing, matrixB);
}

void SecondaryAttributesRun::createPointerRho8(const BorderedGrid& matrixB,
                                               const Grid<float>& randomField, const fs::path&,
                                               BorderedGrid& matrixFlow) {
    routing.hooks = {};
    matrixFlow = kuv::createPointerRho8(routing, matrixB, randomField);
}

void SecondaryAttributesRun::D8CA(const fs::path&, BorderedGrid& matrixCatchArea,
                                  const BorderedGrid& matrixFlow) {
    routing.hooks = secondaryAttributesHooks(FlowAlgorithm::D8, routing.optimizeForMemory);
    matrixCatchArea = kuv::D8CA(routing, matrixFlow);
}

void SecondaryAttributesRun::catchArea(const BorderedGrid& matrixB, BorderedGrid& matrixCatchArea,
                                       const fs::path&) {
    // Falls back to 10 when the text gives no exponent. calcSecondaryAttributes has refused that
    // case already, so the fallback serves direct callers.
    routing.pVal = exponentFromText(txtMaxMu).value_or(10.0f);
    routing.hooks = secondaryAttributesHooks(FlowAlgorithm::FD8, routing.optimizeForMemory);
    matrixCatchArea = kuv::catchArea(routing, matrixB);
}

void SecondaryAttributesRun::createDinfPointer(const BorderedGrid& matrixB,
                                               BorderedGrid& matrixCatchArea,
                                               const fs::path& asciimatrixB) {
    routing.hooks = {};
    // The pointer grid is local: DinfCA only reads it, and it is freed when this operation
    // returns, leaving just the area.
    BorderedGrid matrixFlow = kuv::createDinfPointer(routing, matrixB);
    DinfCA(asciimatrixB, matrixCatchArea, matrixFlow);
}

void SecondaryAttributesRun::DinfCA(const fs::path&, BorderedGrid& matrixCatchArea,
                                    const BorderedGrid& matrixFlow) {
    routing.hooks = secondaryAttributesHooks(FlowAlgorithm::DInfinity, routing.optimizeForMemory);
    matrixCatchArea = kuv::DinfCA(routing, matrixFlow);
}

void SecondaryAttributesRun::catchArea_ADRA(const BorderedGrid& matrixB,
                                            BorderedGrid& matrixCatchArea, const fs::path& asciiDEM,
                                            BorderedGrid& channels) {
    // The context outlives the call, so bounds, transition and the stream switch are all set again
    // here and do not depend on what an earlier operation left.
    routing.LB = numberOr0(txtLB);
    routing.UB = numberOr0(txtUB);
    routing.sigmoidTransition = optSigmoid;
    routing.createStreams = false;
    BorderedGrid matFlow;
    createPointerD8(matrixB, asciiDEM, matFlow);
    // Must follow createPointerD8, which empties the hooks; set earlier, they would be lost and
    // the accumulation would run without captions.
    routing.hooks = secondaryAttributesHooks(FlowAlgorithm::ADRA, routing.optimizeForMemory);
    // The pointer is moved into the engine and is not valid here afterwards. The result holds two
    // grids, which are moved out to the caller without copying.
    ProportionalArea result = adraArea(routing, matrixB, std::move(matFlow));
    matrixCatchArea = std::move(result.area);
    channels = std::move(result.channels);
}

void SecondaryAttributesRun::catchArea_Quinn(const BorderedGrid& matrixB,
                                             BorderedGrid& matrixCatchArea,
                                             const fs::path& asciiDEM, BorderedGrid& channels) {
    // The same box as the FD8 exponent, but read as a plain number and capped: 250 becomes 100,
    // while 10 stays 10.
    routing.pVal = std::min(numberOr0(txtMaxMu), 100.0f);
    routing.CIT = numberOr0(txtCIT);
    BorderedGrid matFlow;
    createPointerD8(matrixB, asciiDEM, matFlow);
    // Set after the pointer is built, for the same reason as in catchArea_ADRA: createPointerD8
    // clears the hooks.
    routing.hooks = secondaryAttributesHooks(FlowAlgorithm::FD8Quinn, routing.optimizeForMemory);
    ProportionalArea result = quinnArea(routing, matrixB, std::move(matFlow));
    matrixCatchArea = std::move(result.area);
    channels = std::move(result.channels);
}

// Picks the routing operation for the algorithm and returns the catchment area. The context must
// already hold the grid's size and cell size, and for Rho8 the random field too.
BorderedGrid SecondaryAttributesRun::contributingArea(FlowAlgorithm algorithm,
                                                      const BorderedGrid& matrixB,
                                                      const fs::path& asciiDEM) {
    // D8 and Rho8 go through the engine's byte codes: the same areas as the
    // pointer and area operations above, from a quarter of the pointer's
    // memory and by the accumulation's faster path.
    auto areaOfCodes = [&](auto&& makeCodes) {
        // The codes are made with no hooks and the D8 captions are installed for the accumulation
        // only; Rho8 therefore shows D8 captions as well.
        routing.hooks = {};
        const PointerGrid codes = makeCodes();
        routing.hooks = secondaryAttributesHooks(FlowAlgorithm::D8, routing.optimizeForMemory);
        return kuv::D8CA(routing, codes);
    };
    // ADRA and FD8Quinn also fill the channels grid; nothing here uses it, and it is dropped on
    // return.
    BorderedGrid matrixCatchArea, channels;
    switch (algorithm) {
        case FlowAlgorithm::Rho8:
            return areaOfCodes(
                [&] { return kuv::createPointerRho8Codes(routing, matrixB, routing.randomField); });
        case FlowAlgorithm::FD8:
        case FlowAlgorithm::FRho8:
            catchArea(matrixB, matrixCatchArea, asciiDEM);
            break;
        case FlowAlgorithm::DInfinity:
            createDinfPointer(matrixB, matrixCatchArea, asciiDEM);
            break;
        case FlowAlgorithm::ADRA:
            catchArea_ADRA(matrixB, matrixCatchArea, asciiDEM, channels);
            break;
        case FlowAlgorithm::FD8Quinn:
            catchArea_Quinn(matrixB, matrixCatchArea, asciiDEM, channels);
            break;
        default:
            return areaOfCodes([&] { return kuv::createPointerD8Codes(routing, matrixB); });
    }
    return matrixCatchArea;
}

bool calcSecondaryAttributes(SecondaryAttributesOptions& options,
                             const std::function<void()>& onAccepted) {
    RunGuard guard(runActive);
    if (!guard.entered()) return false;

    const std::string name = trimmed(options.demName);
    if (name.empty()) return refuse(kTitleErrorLowerHas, statext::kNoDemName);
    const fs::path asciiDEM = resolveName(name, ".dep");
    if (!fileExists(asciiDEM)) {
        showDemMissing();
        return false;
    }

    // Every box the run will read holds a number before anything is done.
    const FlowAlgorithm alg = options.algorithm;
    double rspExponent = 1.0;
    if (options.streamPower) {
        if (!isNumber(options.rspExponentText))
            return refuse(kTitleErrorLowerHas, statext::kBadRspExponent);
        // The dereference relies on isNumber having just accepted the same text; without that
        // check an unreadable exponent would have no value to take.
        rspExponent = *parseNumber(options.rspExponentText);
    }
    if ((alg == FlowAlgorithm::FD8 || alg == FlowAlgorithm::FRho8) &&
        !exponentFromText(options.exponentText))
        return refuse(kTitleErrorLowerHas, flowtext::kBadExponent);
    if (alg == FlowAlgorithm::FD8Quinn) {
        if (!isNumber(options.exponentText))
            return refuse(kTitleErrorLowerHas, flowtext::kBadExponent);
        if (!isNumber(options.channelThresholdText))
            return refuse(kTitleErrorLowerHas, flowtext::kBadThreshold);
    }
    if (alg == FlowAlgorithm::ADRA &&
        (!isNumber(options.lowerBoundText) || !isNumber(options.upperBoundText)))
        return refuse(kTitleErrorLowerHas, flowtext::kBadBounds);
    SecondaryAttributesRun run(options);
    // A reference into run, not a copy: what is set through ctx below is what contributingArea
    // reads.
    RoutingContext& ctx = run.routing;

    ImageHeader header;
    // Read before onAccepted, so an unreadable header or unusable cell size is refused while the
    // entries still count as not accepted.
    if (!readInputHeader(asciiDEM, header)) return false;
    if (refuseCellSize(header)) return false;

    if (onAccepted) onAccepted();
    StatusForRun status("Running: Secondary Terrain Attributes");

    ctx.totalCol = header.cols;
    ctx.totalRow = header.rows;
    ctx.gridRes = header.gridRes;
    const int cols = ctx.totalCol, rows = ctx.totalRow;

    try {
        BorderedGrid matrixB;
        if (!readInputData(asciiDEM, header, matrixB, kRingValue, options.unitFactor)) return false;
        if (refuseRingValues(matrixB)) return false;

        // Drawn once the DEM has passed its checks, so a refused run takes no numbers from the
        // host's random source. The field has to be in the context before contributingArea is
        // called.
        if (alg == FlowAlgorithm::Rho8 || alg == FlowAlgorithm::FRho8)
            ctx.randomField = drawRandomField(cols, rows, host().random());
        BorderedGrid matrixCatchArea = run.contributingArea(alg, matrixB, asciiDEM);
        ctx.randomField.release();
        // Changes the grid in place. It has to come before the three index grids, which all take
        // this same grid as their area.
        toSpecificArea(matrixCatchArea, ctx.gridRes);

        BorderedGrid slope, pathSlope;
        // One slope grid serves both the wetness index and the length-slope factor, so it is
        // computed once if either is wanted. Stream power uses the flow-path slope instead.
        if (options.wetnessIndex || options.lsFactor)
            slope = localSlope(matrixB, ctx.gridRes, hostProgress());
        if (options.streamPower) {
            showCaption("Stream Power Index");
            pathSlope = flowPathSlope(matrixB, ctx.gridRes, hostProgress());
        }
        // Both slope grids had to be computed before this point; the index grids below need only
        // areas and slopes, so the elevations can go.
        matrixB.release();

        // A run that fails after its first image puts back what it replaced.
        RunOutputs outputs;
        bool tooLarge = false;
        // Takes the finished grid over and writes it without its ring. The name comes from the
        // DEM's path and the suffix, and the DEM's header is the template.
        auto write = [&](BorderedGrid&& grid, const char* suffix) {
            fs::path out = flowOutputPath(asciiDEM, suffix);
            return writeImage({asciiDEM, header}, std::move(grid), out, 1, rows, 1, cols, "float");
        };
        if (options.wetnessIndex) {
            showCaption("Wetness Index");
            // The same tooLarge flag goes to all three index calculations, so the user gets at
            // most one warning, after the last image.
            if (!write(wetnessIndexGrid(matrixCatchArea, slope, tooLarge, hostProgress()),
                       "_WI.dep"))
                return false;
        }
        if (options.streamPower) {
            if (!write(streamPowerGrid(matrixCatchArea, pathSlope, rspExponent, tooLarge,
                                       hostProgress()),
                       "_RSP.dep"))
                return false;
            pathSlope.release();
        }
        if (options.lsFactor) {
            showCaption("Length-Slope Factor");
            if (!write(lsFactorGrid(matrixCatchArea, slope, tooLarge, hostProgress()), "_LS.dep"))
                return false;
        }
        // Reached only when every requested image has been written. An earlier return false, or an
        // exception, leaves outputs without keep and so undoes the set.
        outputs.keep();
        // Used here only to show the warning: its result is ignored, the images stay, and the run
        // still returns true.
        if (tooLarge) refuse(kTitleWarning, statext::kTooLarge);
    } catch (const std::bad_alloc&) {
        // By the time this runs, leaving the try block has already destroyed outputs and the
        // grids, so replaced images are back and memory is free before the message appears.
        showOutOfMemory();
        return false;
    }
    return true;
}

}  // namespace kuv
