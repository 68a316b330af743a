/*
 * Measures how high cells lie relative to pits, peaks, channels or other reference ground, and
 * writes the result as an image. runLandscapePosition checks names and headers, calls onAccepted,
 * then reads the cells, runs the calculation its mode selects and writes the output, all inside
 * one memory guard. The above-target mode is split in two: checkAboveTargetEntries has to run
 * first, because it stores in DepitRun the target value and image path that elevAboveTarget reads.
 * Both routes compare the image sizes again once the cells are loaded.
 */
#include "terrain/run_landscape_position.h"

#include <string>
#include <utility>

#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/message_texts.h"
#include "raster/number_text.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"
#include "terrain/run_depit.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

// The values double as indexes into kLandscapeModes and into the names in passText, so the three
// lists must keep the same order.
enum Mode { AbovePit, PitsAndPeaks, DemRange, WatershedRange, ChannelDivide };

constexpr const char* kInvertedRingReached =
    "The DEM holds elevations of -999999 or less. This mode inverts the DEM and uses 999999 to "
    "mark the edge of the grid, so it cannot process it.";

// The status text of pass n of m of a mode.
std::string passText(int mode, int n, int m) {
    // Indexed directly, so mode must be 0 to 4; the run has already returned for -1. Mode 4 with
    // pass 2 of 3 gives "Running: Elevation Relative to Channel and Divide (Pass 2 of 3)", while
    // mode 0 shows no pass count.
    static const char* const names[5] = {"Running: Elevation Above Pit",
                                         "Running: Elevation relative to pits and peaks",
                                         "Running: Elevation Relative to DEM Min and Max",
                                         "Running: Elevation Relative to Watershed Min and Max",
                                         "Running: Elevation Relative to Channel and Divide"};
    if (mode == AbovePit) return names[mode];
    return std::string(names[mode]) + " (Pass " + std::to_string(n) + " of " + std::to_string(m) +
           ")";
}

// The match is exact, including case. An unknown word gives -1, on which the run returns false.
int modeOf(const std::string& word) {
    for (int k = 0; k < 5; ++k) {
        if (word == kLandscapeModes[k]) return k;
    }
    return -1;
}

// Looks for elevations that would reach the ring marker once their sign is turned: -999999 would
// become the marker itself and -1000000 would pass it. Cells are numbered from 1, so the loops
// leave the ring out.
bool reachesInvertedRing(const BorderedGrid& dem) {
    for (int r = 1; r <= dem.rows(); ++r) {
        const float* z = dem.rowPtr(r);
        for (int c = 1; c <= dem.cols(); ++c) {
            if (z[c] <= -kRingValue) return true;
        }
    }
    return false;
}

}  // namespace

bool runLandscapePosition(LandscapePositionOptions& o, const std::function<void()>& onAccepted) {
    // Cleared before the first check so that every early return leaves it empty; it is filled only
    // after a successful write.
    o.writtenOutput.clear();
    if (trimmed(o.demName).empty() || trimmed(o.outputName).empty())
        return refuse(kTitleErrorLowerHas, kNoInputOrOutputName);
    const fs::path dem = resolveName(o.demName);
    if (!fileExists(dem)) {
        showDemMissing();
        return false;
    }
    const int mode = modeOf(o.mode);
    if (mode < 0) return false;
    // Stays empty in the modes that take no second image, and the header comparison further down
    // uses that as its test.
    fs::path second;
    if (mode == WatershedRange || mode == ChannelDivide) {
        const bool watershed = mode == WatershedRange;
        if (trimmed(o.secondName).empty())
            return refuse(kTitleErrorLowerHas,
                          watershed ? "It is necessary to enter a Watershed image name."
                                    : "It is necessary to enter a channel image name.");
        second = resolveName(o.secondName);
        if (!fileExists(second))
            return refuse(kTitleError,
                          watershed ? kWatershedFileMissing : "Channel file does not exist.");
    }
    ImageHeader header;
    if (!readInputHeader(dem, header)) return false;
    // These are the modes whose calculation is given the cell size, so a bad cell size refuses
    // them alone. The two range modes work on elevations without it.
    const bool pointer = mode == AbovePit || mode == PitsAndPeaks || mode == ChannelDivide;
    if (pointer && refuseCellSize(header)) return false;
    if (!second.empty()) {
        ImageHeader secondHeader;
        if (!readInputHeader(second, secondHeader)) return false;
        if (secondHeader.cols != header.cols || secondHeader.rows != header.rows) {
            return refuse(kTitleError, mode == WatershedRange
                                           ? "DEM and Watershed images must have same dimensions"
                                           : "DEM and channel image must have same dimensions");
        }
        if (mode == ChannelDivide && secondHeader.gridRes != header.gridRes) {
            host().message(MessageIcon::Exclamation, kTitleWarning,
                           "The channel image's cell size differs from the DEM's; the DEM's cell "
                           "size is used.");
        }
    }
    fs::path output = resolveName(o.outputName);

    // Called after the name and header checks but before any cells are read, so the run can still
    // be refused and return false after acceptance.
    if (onAccepted) onAccepted();
    StatusForRun status("Running: Relative Landscape Position");
    const bool written = withMemoryGuard([&] {
        ImageHeader demHeader = header;
        BorderedGrid z;
        if (!readCheckedInputImage(dem, demHeader, z, kRingValue, 1.0)) return false;
        // The pointer modes rely on the 999999 ring; the range modes have
        // no ring, but a NaN or infinite cell would spread through every
        // range it joins.
        if (pointer ? refuseRingValues(z) : refuseNonFiniteValues(z)) return false;
        // refuseRingValues has dealt with the high end; the low end matters only to this mode,
        // which inverts the DEM.
        if (mode == PitsAndPeaks && reachesInvertedRing(z))
            return refuse(kTitleError, kInvertedRingReached);
        const ProgressFn progress = hostProgress();
        const PassFn pass = [mode](int n, int m) { host().setStatus(passText(mode, n, m)); };
        const float cellSize = demHeader.gridRes;
        BorderedGrid result;
        if (mode == AbovePit) {
            result = elevationAbovePitGrid(z, cellSize, progress, pass);
        } else if (mode == PitsAndPeaks) {
            result = pitsAndPeaksGrid(z, cellSize, progress, pass);
        } else if (mode == DemRange) {
            result = demRangeGrid(z, progress, pass);
        } else {
            ImageHeader secondHeader;
            BorderedGrid grid;
            if (!readInputImage(second, secondHeader, grid, kRingValue, 1.0)) return false;
            // The second image was read afresh with its own header, so its size is tested once
            // more. The calculations pair its cells with the DEM's, and unequal sizes would lead
            // to cells the smaller grid lacks.
            if (secondHeader.cols != demHeader.cols || secondHeader.rows != demHeader.rows)
                return false;
            result = mode == WatershedRange ? watershedRangeGrid(z, grid, progress, pass)
                                            : channelDivideGrid(z, grid, cellSize, progress, pass);
        }
        z.release();
        return writeImageWhole({dem, demHeader}, result, output, 1, result.rowHi(), 1,
                               result.colHi());
    });
    // Copied after the write, since the image writer may correct the name it was given.
    if (written) o.writtenOutput = output;
    return written;
}

// Settles the target value and image path and leaves them in run for elevAboveTarget.
bool checkAboveTargetEntries(DepitRun& run) {
    if (trimmed(run.txtStreamValue).empty()) {
        run.streamValue = 1.0f;
    } else {
        const auto value = singleFromBox(run.txtStreamValue, kTitleError, kInvalidValue);
        if (!value) return false;
        run.streamValue = *value;
    }
    run.secondImage = resolveName(run.txtMask);
    if (!fileExists(run.secondImage)) return refuse(kTitleError, "Target file does not exist.");
    ImageHeader demHeader, targetHeader;
    // An unreadable DEM header only skips the size comparison here and the check still passes.
    // elevAboveTarget reads the DEM itself and compares the sizes then.
    if (readHeader(resolveName(run.txtDEM), demHeader)) {
        if (!readInputHeader(run.secondImage, targetHeader)) return false;
        if (targetHeader.cols != demHeader.cols || targetHeader.rows != demHeader.rows) {
            host().message(MessageIcon::None, kTitleError,
                           "Input images do not have identical dimensions");
            return false;
        }
    }
    return true;
}

bool elevAboveTarget(const fs::path& asciiDEM, fs::path& outputFile, DepitRun& run) {
    host().setStatus("Running: " + depitMode + " (pre-processing)");
    ImageHeader header;
    BorderedGrid dem;
    if (!readInputImage(asciiDEM, header, dem, kRingValue, run.conversionFactor)) return false;
    if (refuseRingValues(dem) || refuseCellSize(header)) return false;
    ImageHeader targetHeader;
    BorderedGrid target;
    // The conversion factor applies to the DEM alone. Target cells are read as stored, so they can
    // be matched with the value typed by the user.
    if (!readInputImage(run.secondImage, targetHeader, target, kRingValue, 1.0)) return false;
    if (targetHeader.cols != header.cols || targetHeader.rows != header.rows) {
        host().message(MessageIcon::None, kTitleError,
                       "Input images do not have identical dimensions");
        return false;
    }
    // The pre-processing caption stays through pass 1 and changes once, at pass 2; the total is
    // ignored.
    const PassFn pass = [](int n, int) {
        if (n == 2) host().setStatus("Running: " + depitMode);
    };
    BorderedGrid result = elevationAboveTargetGrid(dem, target, run.streamValue, header.gridRes,
                                                   hostProgress(), pass);
    dem.release();
    target.release();
    // Taken before the move, because the grid may already be emptied when the other arguments are
    // evaluated.
    const int rows = result.rowHi(), cols = result.colHi();
    return writeImage({asciiDEM, header}, std::move(result), outputFile, 1, rows, 1, cols);
}

}  // namespace kuv
