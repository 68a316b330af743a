#include "terrain/run_channel_links.h"

#include <cmath>
#include <string>

#include "host/host.h"
#include "raster/d8_pointer.h"
#include "raster/file_tests.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/message_texts.h"
#include "raster/number_text.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"
#include "terrain/channel_links.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNoBackground = "You must enter a value for the catchment in the mask file";
constexpr const char* kMaskMissing = kMaskFileMissing;
constexpr const char* kNotIdentical = "Input images do not have identical dimensions";
constexpr const char* kNoLinks =
    "The link image has no cell that differs from the background value.";

// Status and progress of the passes after the first, as the tool labels
// them ("Running: Average channel slope (Pass 2 of 4)").
LinkPassHooks passHooks(const std::string& label) {
    LinkPassHooks hooks;
    hooks.pass = [label](int pass) {
        host().setStatus("Running: " + label + " (Pass " + std::to_string(pass) + " of 4)");
    };
    hooks.progress = [](float fraction) { host().progress(fraction); };
    return hooks;
}

// The link-image checks against the DEM `demPath`; the background value is
// handed back.
bool checkLinks(DepitRun& run, const fs::path& demPath, double* background = nullptr) {
    if (trimmed(run.txtStreamValue).empty()) return refuse(kTitleError, kNoBackground);
    const auto value = numberFromBox(run.txtStreamValue, kTitleError, kInvalidValue);
    if (!value) return false;
    // As in the other stream modes: a value that is no finite single (NaN,
    // 1e39) matches no cell the way the text means.
    if (!std::isfinite(static_cast<float>(*value))) return refuse(kTitleError, kInvalidValue);
    // The link image's name is taken as typed.
    run.secondImage = resolveName(run.txtMask);
    if (run.txtMask.empty() || !fileExists(run.secondImage))
        return refuse(kTitleError, kMaskMissing);
    ImageHeader dem, links;
    if (!readInputHeader(demPath, dem) || !readInputHeader(run.secondImage, links)) return false;
    if (dem.cols != links.cols || dem.rows != links.rows) {
        host().message(MessageIcon::None, kTitleError, kNotIdentical);
        return false;
    }
    if (background) *background = *value;
    return true;
}

// Reads the link image; a size other than the DEM's is refused.
bool readLinks(const DepitRun& run, const ImageHeader& demHeader, BorderedGrid& links) {
    ImageHeader header;
    if (!readInputImage(run.secondImage, header, links, kRingValue, 1.0)) return false;
    if (header.cols != demHeader.cols || header.rows != demHeader.rows) {
        host().message(MessageIcon::None, kTitleError, kNotIdentical);
        return false;
    }
    return true;
}

bool readLinkDem(const fs::path& asciiDEM, ImageHeader& header, BorderedGrid& dem) {
    if (!readInputImage(asciiDEM, header, dem, kRingValue, 1.0)) return false;
    if (refuseCellSize(header)) return false;
    if (refuseRingValues(dem)) return false;
    return true;
}

// The end of both procedures: the report when asked for, the image (with
// the DEM's header as read with it). A link image without a link cell is
// refused after its message, as every refusal is: nothing is written and
// the run fails.
bool finishLinks(const fs::path& asciiDEM, const ImageHeader& demHeader, fs::path& outputFile,
                 const DepitRun& run, const LinkSummary& summary, const BorderedGrid& out,
                 std::string (*report)(const LinkSummary&)) {
    if (!summary.anyLink) return refuse(kTitleError, kNoLinks);
    if (run.chkStats) host().showReport(asciiDEM.filename().string(), report(summary));
    host().setStatus("Running: Writing file");
    return writeImageWhole({asciiDEM, demHeader}, out, outputFile, out.rowLo(), out.rowHi(),
                           out.colLo(), out.colHi());
}

}  // namespace

bool checkLinkEntries(DepitRun& run) {
    return checkLinks(run, resolveName(run.txtDEM));
}

bool channelSlope(const fs::path& asciiDEM, fs::path& outputFile, DepitRun& run) {
    double background = 0.0;
    if (!checkLinks(run, asciiDEM, &background)) return false;
    host().setStatus("Running: Channel slope (pre-processing)");
    ImageHeader header;
    BorderedGrid dem;
    if (!readLinkDem(asciiDEM, header, dem)) return false;
    host().setStatus("Running: Average channel slope (Pass 1 of 4)");
    const BorderedGrid slopes =
        linkCellSlopeGrid(dem, header.gridRes, passHooks("Average channel slope"));
    dem.release();
    BorderedGrid links;
    if (!readLinks(run, header, links)) return false;
    LinkSummary summary;
    const BorderedGrid out = averageLinkSlopeGrid(slopes, links, background, summary,
                                                  passHooks("Average channel slope"));
    return finishLinks(asciiDEM, header, outputFile, run, summary, out, linkSlopeReport);
}

bool channelLength(const fs::path& asciiDEM, fs::path& outputFile, DepitRun& run) {
    double background = 0.0;
    if (!checkLinks(run, asciiDEM, &background)) return false;
    host().setStatus("Running: Channel length (pre-processing)");
    ImageHeader header;
    BorderedGrid dem;
    if (!readLinkDem(asciiDEM, header, dem)) return false;
    PointerGrid pointer(dem.colLo(), dem.colHi(), dem.rowLo(), dem.rowHi(), 0);
    calcD8Pointer(dem, asciiDEM, pointer, dem.rowLo(), dem.rowHi(), dem.colLo(), dem.colHi(),
                  header.gridRes, hostProgress());
    dem.release();
    host().setStatus("Running: Channel Length (Pass 1 of 4)");
    BorderedGrid links;
    if (!readLinks(run, header, links)) return false;
    LinkSummary summary;
    const BorderedGrid out = linkLengthGrid(pointer, links, background, header.gridRes, summary,
                                            passHooks("Channel length"));
    return finishLinks(asciiDEM, header, outputFile, run, summary, out, linkLengthReport);
}

}  // namespace kuv
