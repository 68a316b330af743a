/*
 * Dispatches one terrain-attribute command from its mode word to the procedure that computes it.
 * The static table pairs words with procedures, and small wrappers adapt functions whose
 * parameters differ from the table's common signature. runDepit looks up the row, since the row
 * decides the file kinds, then passes a DepitRun along: the row's check fills in the value and
 * second image, the input header fills in the extent, and the procedure reads them. Refusals up to
 * the row's check return before onValidated; from there on control runs through to the status
 * being cleared. depitMode, hdrMin and hdrMax outlive the run and are shared with other code.
 */
#include "terrain/run_depit.h"

#include <cmath>
#include <optional>

#include "analysis/run_clump.h"
#include "analysis/run_zscores.h"
#include "host/host.h"
#include "hydrology/stream_network_analysis.h"
#include "raster/file_tests.h"
#include "raster/image_names.h"
#include "raster/message_texts.h"
#include "raster/run_outputs.h"
#include "raster/run_split_rgb.h"
#include "raster/tool_input.h"
#include "terrain/flowpath_attributes.h"
#include "terrain/run_channel_links.h"
#include "terrain/run_derivatives.h"
#include "terrain/run_flowpath_attributes.h"
#include "terrain/run_landscape_position.h"
#include "terrain/run_local_attributes.h"
#include "terrain/run_viewshed.h"
#include "terrain/slope_aspect.h"
#include "vector/run_create_tin.h"
#include "vector/tin_triangulation.h"

namespace kuv {

namespace fs = std::filesystem;

std::string depitMode;
double hdrMin = 0.0;
// Single precision, unlike hdrMin, so the header's maximum is stored here as a float.
float hdrMax = 0.0f;

namespace {

// The value box as a single-precision number; a text that is no number, or
// one beyond single precision (it would become infinite), is refused.
std::optional<float> singleFromBox(const std::string& text) {
    const auto value = numberFromBox(text, kTitleError, kInvalidValue);
    if (!value) return std::nullopt;
    // The cast comes before the finiteness test because a number can be fine as a double and still
    // not fit: 1e39 exceeds the float limit of about 3.4e38 and becomes infinite.
    const float single = static_cast<float>(*value);
    if (!std::isfinite(single)) {
        refuse(kTitleError, kInvalidValue);
        return std::nullopt;
    }
    return single;
}

// Rows 7 to 10: the value box must hold a number and the stream box a name.
bool checkStreamEntries(DepitRun& run) {
    // Tested before the number is parsed, so an empty box gets its own message instead of the
    // invalid-number one. With both boxes blank, only this message appears.
    if (trimmed(run.txtStreamValue).empty()) {
        host().message(MessageIcon::None, kTitleError, "It is necessary to enter a stream value.");
        return false;
    }
    const auto value = singleFromBox(run.txtStreamValue);
    if (!value) return false;
    run.streamValue = *value;
    if (trimmed(run.txtMask).empty()) {
        host().message(MessageIcon::None, kTitleError, "It is necessary to enter a stream image.");
        return false;
    }
    // The stream wrappers take the image and value from the run, not from the boxes, so both must
    // be set before this returns true.
    run.secondImage = resolveName(run.txtMask);
    return true;
}

// Row 12: with Yes a non-blank value box must hold a number; a blank one
// stands for -99999. With No neither the mask nor the value is used.
bool checkMaskEntries(DepitRun& run) {
    run.useMask = run.optYes;
    if (!run.optYes) return true;
    if (trimmed(run.txtStreamValue).empty()) {
        // A float holds -99999 exactly, as whole numbers up to 16777216 fit its 24-bit
        // significand, so an equality test against cells holding that value can succeed.
        run.streamValue = -99999.0f;
    } else {
        const auto value = singleFromBox(run.txtStreamValue);
        if (!value) return false;
        run.streamValue = *value;
    }
    run.secondImage = resolveName(run.txtMask);
    return true;
}

// Row 1: the regions of equal value, with diagonals when the box is ticked.
bool clumpMode(const fs::path& input, fs::path& output, DepitRun& run) {
    return clump(input, output, run.chkDiag);
}

// The run state is left unnamed because splitRGB needs only the two paths; the wrapper exists to
// fit the DepitProcedure signature.
bool splitRgbMode(const fs::path& input, fs::path& output, DepitRun&) {
    return splitRGB(input, output);
}

bool zScoresMode(const fs::path& input, fs::path& output, DepitRun&) {
    return convertToZScores(input, output);
}

bool slopeD8Mode(const fs::path& input, fs::path& output, DepitRun&) {
    return calcSlopeD8(input, output);
}

// Rows 7 to 10 and 12: the stream-network procedures, with the stream (or
// mask) image and the value resolved by the row's checks.
bool streamMagnitudeMode(const fs::path& input, fs::path& output, DepitRun& run) {
    // The stream image goes second and the output third. Both are paths, so a swapped pair could
    // still compile.
    return streamMagnitude(input, run.secondImage, output, run.streamValue, run.chkStats,
                           run.conversionFactor);
}

bool streamOrderMode(const fs::path& input, fs::path& output, DepitRun& run) {
    return streamOrder(input, run.secondImage, output, run.streamValue, run.chkStats,
                       run.conversionFactor);
}

bool linkClassMode(const fs::path& input, fs::path& output, DepitRun& run) {
    return streamLinkClass(input, run.secondImage, output, run.streamValue, run.chkStats,
                           run.conversionFactor);
}

bool linkIndexMode(const fs::path& input, fs::path& output, DepitRun& run) {
    // No chkStats is passed here, unlike in the three wrappers above, so that box has no effect on
    // this mode.
    return streamLinkIndex(input, run.secondImage, output, run.streamValue, run.conversionFactor);
}

// With No the mask is not used: its name stays empty and its value 0.
bool flowLengthMode(const fs::path& input, fs::path& output, DepitRun& run) {
    // Here the output comes second and the mask image third, the reverse of the stream wrappers.
    return downslopeFlowLength(input, output, run.secondImage, run.conversionFactor, run.useMask,
                               run.streamValue);
}

// Row 35: the TIN file's path comes back as the output written.
bool createTinMode(const fs::path& input, fs::path& output, DepitRun&) {
    return createTIN(input, output);
}

constexpr DepitFileKind kImage = DepitFileKind::Image;
constexpr DepitFileKind kVector = DepitFileKind::Vector;
constexpr const char* kStreamFailed = "An error has occurred during the stream indexing procedure";

// Fields left out of a row take their defaults: no check, image in, image out, no failure message.
// A nullptr check is written only to reach the later fields. The row numbers in the comments above
// count from 1 in this list (Distance to Outlet is 12, Create TIN is 35), so inserting a row
// shifts them.
std::vector<DepitModeRow> makeTable() {
    return {
        {"group", clumpMode, nullptr, kImage, kImage,
         "An error has occurred during the clumping procedure"},
        {"Split RGB", splitRgbMode},
        {"maximum downward slope", slopeD8Mode, nullptr, kImage, kImage,
         "An error has occurred with the maximum downward slope calculation."},
        {"composite relief model", illuminate},
        {"landClass", classifyLandform},
        {"Edge Contamination", edgeContamination},
        {"stream mag", streamMagnitudeMode, checkStreamEntries, kImage, kImage, kStreamFailed},
        {"stream order", streamOrderMode, checkStreamEntries, kImage, kImage, kStreamFailed},
        {"Channel Link Classification", linkClassMode, checkStreamEntries, kImage, kImage,
         kStreamFailed},
        {"Stream Link Index", linkIndexMode, checkStreamEntries, kImage, kImage, kStreamFailed},
        {"Find Valley Pixels", findValleys},
        {"Distance to Outlet", flowLengthMode, checkMaskEntries, kImage, kImage,
         "An error has occurred during the downslope flowpath length procedure"},
        {"flow path length", maxUpslopeFlowpathLen},
        {"minimum flowpath length", minUpslopeFlowpathLen},
        {"mean upslope flowpath length", meanUpslopeFlowpathLen},
        {"mean upslope elevation", meanUpslopeElev},
        {"mean upslope slope", meanUpslopeSlope},
        {"local drainage direction network", flownet, nullptr, kImage, kVector},
        {"difference from mean elevation", diffFromMeanElev},
        {"standard deviation of elevation", elevStDev},
        {"Round Values", RoundImage},
        {"Number of Inflowing Pixels", numOfInflowingPixels},
        {"remove peaks", removePeaks},
        {"Number of downslope neighbours", numDownslopeNeighbours},
        {"Number of upslope neighbours", numUpslopeNeighbours},
        {"Find depressions", findDepressions},
        {"Depth In Sink", depthInSink},
        {"Convert to Z-Scores", zScoresMode, nullptr, kImage, kImage,
         "An error has occurred during the z-score procedure"},
        {"Visibility Index", visibilityIndex, checkVisibilityEntries},
        {"Average Downslope Elevation Change", avgDownslopeElevChange},
        {"Maximum Downslope Elevation Change", maxDownslopeElevChange},
        {"Elevation Above Target", elevAboveTarget, checkAboveTargetEntries},
        {"Average Channel Slope", channelSlope, checkLinkEntries},
        {"Channel Length", channelLength, checkLinkEntries},
        {"Create TIN", createTinMode, nullptr, kVector, kVector},
        {"Depit DEM", depitDEM},
    };
}

const char* extensionOf(DepitFileKind kind) {
    // The kinds are chosen separately for input and output: "local drainage direction network"
    // reads a .dep image and writes a .vtr file, while Create TIN uses .vtr for both.
    return kind == DepitFileKind::Vector ? ".vtr" : ".dep";
}

}  // namespace

std::vector<DepitModeRow>& depitModeTable() {
    // Built on the first call and kept for the program's life. Callers get the table itself, so a
    // replaced procedure takes effect at the next lookup, and row pointers from findDepitMode stay
    // valid only while the vector is not resized.
    static std::vector<DepitModeRow> table = makeTable();
    return table;
}

const DepitModeRow* findDepitMode(const std::string& word) {
    for (const DepitModeRow& row : depitModeTable()) {
        // Compares the characters, not the pointers. "Stream Order" does not find "stream order",
        // and an empty word finds nothing.
        if (word == row.word) return &row;
    }
    return nullptr;
}

bool isDepitModeBuilt(const std::string& word) {
    const DepitModeRow* row = findDepitMode(word);
    // An empty std::function converts to false, and the null test must come first because an
    // unknown word has no row.
    return row && static_cast<bool>(row->procedure);
}

bool runDepit(DepitOptions& options, const std::function<void()>& onValidated) {
    // Cleared before the first refusal, so a run that stops early cannot leave the previous run's
    // path behind.
    options.writtenOutput.clear();
    if (trimmed(options.txtDEM).empty() || trimmed(options.txtOutput).empty())
        return refuse(kTitleErrorLowerHas, kNoDemOrOutputName);
    const std::string mode = options.Tag;
    // A blank Tag keeps the earlier word in depitMode, but the lookup below uses the local copy
    // and so matches no row.
    if (!mode.empty()) depitMode = mode;
    const DepitModeRow* row = findDepitMode(mode);
    const DepitFileKind inputKind = row ? row->input : DepitFileKind::Image;
    const DepitFileKind outputKind = row ? row->output : DepitFileKind::Image;

    const fs::path input = resolveName(options.txtDEM, extensionOf(inputKind));
    if (!fileExists(input)) {
        showDemMissing();
        return false;
    }
    DepitRun run;
    run.mode = mode;
    run.txtDEM = options.txtDEM;
    run.txtMask = options.txtMask;
    run.txtStreamValue = options.txtStreamValue;
    run.optYes = options.optYes;
    run.chkStats = options.chkStats;
    run.chkDiag = options.chkDiag;
    // The check sees only the box contents copied above: the header fields are still zero and
    // conversionFactor is still 1. An unknown word has no check and passes on, to end as an
    // unwritten run.
    if (row && row->procedure && row->check && !row->check(run)) return false;
    fs::path output = resolveName(options.txtOutput, extensionOf(outputKind));

    if (onValidated) onValidated();
    host().setStatus("Running: " + mode);
    run.conversionFactor = static_cast<float>(conversionFactorFor(options.unit));

    bool written = false;
    if (row && row->procedure) {
        bool headerRead = true;
        // Vector input has no image header to read, so for Create TIN the run's extent stays zero
        // and hdrMin and hdrMax keep the values of an earlier run.
        if (inputKind == DepitFileKind::Image) {
            headerRead = readInputHeader(input, run.header);
            if (headerRead) {
                run.columns = run.header.cols;
                run.rows = run.header.rows;
                run.north = run.header.north;
                run.south = run.header.south;
                run.east = run.header.east;
                run.west = run.header.west;
                run.gridRes = run.header.gridRes;
                hdrMin = run.header.min;
                hdrMax = run.header.max;
            }
        }
        if (headerRead) {
            // A mode with several outputs (the bands of Split RGB, a TIN's
            // two files) that fails puts back what it replaced.
            RunOutputs outputs;
            // RunOutputs has to exist before the procedure starts writing, and keep() has to be
            // called before the block ends, or a successful run's files would be put back too.
            written = withMemoryGuard([&] { return row->procedure(input, output, run); });
            if (written) outputs.keep();
            if (!written && row->falseMessage)
                host().message(MessageIcon::None, "", row->falseMessage);
        }
    }
    host().clearStatus();
    // Copied only after the procedure returns, since it may have changed the path it was given.
    if (written) options.writtenOutput = output;
    return written;
}

}  // namespace kuv
