/*
 * Loads what the stream-cell tools compute on and gives them shared progress, output and caption
 * helpers. A tool first has readStreamCellFrame fill its frame, passes that frame and
 * streamCellHooks to a grid function, and hands the result to writeStreamResult. The frame keeps
 * the D8 pointer, the stream image and the DEM's header, but not the elevations. Progress goes
 * through the shared progressFraction.
 */
#include "hydrology/run_stream_cell_frame.h"

#include <utility>

#include "host/host.h"
#include "raster/d8_pointer.h"
#include "raster/file_tests.h"
#include "raster/image_io.h"
#include "raster/message_texts.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {
constexpr const char* kStreamMissing = kStreamFileMissing;
constexpr const char* kSizeMismatch = kRowsColsDiffer;
}  // namespace

bool readStreamCellFrame(const std::string& name, const fs::path& asciiDEM,
                         const fs::path& streamFile, float conversionFactor, float streamValue,
                         StreamCellFrame& frame) {
    host().setStatus("Running: " + name + " (pre-processing)");
    if (!fileExists(asciiDEM)) {
        showDemMissing();
        return false;
    }
    if (!readInputHeader(asciiDEM, frame.dem)) return false;
    // Lengths and link ends are measured in cells of the DEM's size.
    if (refuseCellSize(frame.dem)) return false;
    const int rows = frame.dem.rows;
    const int cols = frame.dem.cols;
    frame.rows = rows;
    frame.cols = cols;
    frame.gridRes = frame.dem.gridRes;
    frame.streamValue = streamValue;
    {
        // The elevations live only in this block, so their memory is free again before the stream
        // image is read.
        BorderedGrid dem;
        if (!readInputData(asciiDEM, frame.dem, dem, kRingValue,
                           static_cast<double>(conversionFactor)))
            return false;
        // A cell at the ring's height could drain into the ring.
        if (refuseRingValues(dem)) return false;
        // The pointer has a one-cell border: 3 columns and 2 rows give columns 0..4 and rows 0..3.
        // Mind the order: allocate takes the column bounds first, calcD8Pointer the row bounds.
        frame.pointer.allocate(0, cols + 1, 0, rows + 1, 0);
        calcD8Pointer(dem, asciiDEM, frame.pointer, 0, rows + 1, 0, cols + 1, frame.dem.gridRes,
                      hostProgress());
    }
    if (!fileExists(streamFile)) return refuse(kTitleError, kStreamMissing);
    ImageHeader streamHeader;
    if (!readInputHeader(streamFile, streamHeader)) return false;
    // Pointer and stream cells are looked up by the same column and row, so the sizes must agree.
    if (streamHeader.rows != rows || streamHeader.cols != cols)
        return refuse(kTitleError, kSizeMismatch);
    return readInputData(streamFile, streamHeader, frame.stream, kRingValue, 1.0);
}

void streamRowDone(int r, int rows) {
    // The casts keep the fraction: row 50 of 200 gives 0.25, where integer division would give 0
    // until the last row.
    progressFraction = static_cast<float>(r) / static_cast<float>(rows);
    updateProgress(progressFraction);
}

StepHooks streamCellHooks() {
    return {[](const std::string& caption) { host().setStatusCaption(caption); },
            [](float fraction) {
                progressFraction = fraction;
                updateProgress(progressFraction);
            }};
}

bool writeStreamResult(const std::string& name, const HeaderTemplate& templ,
                       const BorderedGrid& result, fs::path& outputFile, int rows, int cols) {
    host().setStatusCaption("Running: " + name + " (writing file)");
    return writeImageWhole(templ, result, outputFile, 1, rows, 1, cols, "float");
}

std::string reportCaption(const fs::path& asciiDEM) {
    const std::string text = asciiDEM.string();
    // Cuts after the last slash or backslash, whichever comes later; a name with neither is
    // returned whole.
    const auto cut = text.find_last_of("\\/");
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

}  // namespace kuv
