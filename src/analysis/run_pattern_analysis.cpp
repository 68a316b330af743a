/*
 * Measures the patches of an image and gives the result as an image, a report or both. The
 * dialog's run checks its options and passes the chosen measure on as a word, which
 * patternAnalysis turns back into a mode, so callers that hold only text take the same path.
 * patternAnalysis tests the input and the cell size itself, since it can be called without the
 * dialog's checks.
 */
#include "analysis/run_pattern_analysis.h"

#include "analysis/pattern_analysis.h"
#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

namespace {

// Each word must be one that patternModeFromWord knows, or patternAnalysis refuses the run.
// Perimeter breaks out to the final return, which also gives the function a result for a value
// outside the enum.
const char* modeWord(PolygonMeasure m) {
    switch (m) {
        case PolygonMeasure::DominantNeighbour:
            return "dominant neighbour";
        case PolygonMeasure::Area:
            return "area";
        case PolygonMeasure::Perimeter:
            break;
    }
    return "perimeter";
}

}  // namespace

bool patternAnalysis(const std::filesystem::path& inputHeader, std::filesystem::path& outputHeader,
                     const std::string& mode, bool imageOutput, bool textOutput) {
    Host& h = host();
    const StatusForRun status("Running: Pattern Analysis");
    const auto m = patternModeFromWord(mode);
    if (!m) return refuse(kTitleError, "The analysis mode is not recognised.");
    if (!fileExists(inputHeader)) {
        h.message(MessageIcon::None, kTitleError, "Input file not found");
        return false;
    }
    return withMemoryGuard([&] {
        ImageHeader header{};
        BorderedGrid input;
        if (!readInputImage(inputHeader, header, input, kRingValue, 1.0)) return false;
        // Areas and perimeters are counts of cell areas and cell sides.
        if (*m != PatternMode::DominantNeighbour && refuseCellSize(header)) return false;
        const auto progress = [](float f) { updateProgress(f); };
        const PatternMeasures measures = measurePatterns(input, *m, header.gridRes, progress);
        // Stays as constructed for a text-only run; the grid is sized, with indices from 1, only
        // when an image is wanted.
        BorderedGrid out;
        if (imageOutput) {
            out = BorderedGrid(1, header.cols, 1, header.rows);
            patternImage(input, measures, out, progress);
        }
        // patternImage was the last step to need the input cells. The report works from the
        // measures, so the input's memory is given back before the report and the write.
        input.release();
        if (textOutput) h.showReport("", patternReport(measures, inputHeader.string()));
        h.setStatusCaption("Writing File");
        if (!imageOutput) return true;
        return writeImageWhole({inputHeader, header}, out, outputHeader, 1, header.rows, 1,
                               header.cols, "float");
    });
}

bool runPatternAnalysis(PatternAnalysisOptions& o, const std::function<void()>& onAccepted) {
    // Without this reset, a flag from an earlier run with the same options would survive a refusal
    // for another reason.
    o.inputMissing = false;
    if (trimmed(o.txtInput).empty()) return refuse(kTitleError, "Input image not specified.");
    if (o.chkImageOutput && trimmed(o.txtOutput).empty())
        return refuse(kTitleError, kNoOutputImageName);
    const std::filesystem::path input = resolveName(o.txtInput);
    if (!o.chkImageOutput && !o.chkTextOutput) {
        host().message(MessageIcon::None, kTitleError,
                       "You must select either an image or text output type.");
        return false;
    }
    if (!fileExists(input)) {
        o.inputMissing = true;
        return refuse(kTitleError, kFileMissing);
    }
    std::filesystem::path output = resolveName(o.txtOutput);
    // Reads the header alone, so a cell size that cannot be used is refused before onAccepted. The
    // dominant neighbour mode skips this, as it does in patternAnalysis.
    if (o.measure != PolygonMeasure::DominantNeighbour) {
        ImageHeader header{};
        if (!readInputHeader(input, header) || refuseCellSize(header)) return false;
    }
    if (onAccepted) onAccepted();
    const bool done =
        patternAnalysis(input, output, modeWord(o.measure), o.chkImageOutput, o.chkTextOutput);
    // This comes after any message patternAnalysis has shown, so one failure can bring up two
    // messages.
    if (!done) host().message(MessageIcon::None, "", "an error has occurred");
    return done;
}

}  // namespace kuv
