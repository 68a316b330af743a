#pragma once
// Patch analysis: the shared procedure behind Polygon Analysis and the
// calculator's NEIGHBOURPATCH, PERIMETER and AREA statements, and the
// dialog's run procedure.

#include <filesystem>
#include <functional>
#include <string>

namespace kuv {

// For every ID of the image at `inputHeader`, the measure of `mode`
// ("dominant neighbour", "perimeter" or "area"): with `textOutput` the
// report in a report window, with `imageOutput` the image of each cell's
// measure (whole-array mode) at `outputHeader`, handed back as written.
// Status "Running: Pattern Analysis", "Writing File", then cleared. Returns
// false after a message when the mode is unknown, the input is missing
// ("Input file not found") or unreadable, its header gives no cell size
// above 0 for an area or a perimeter, or the image cannot be written.
bool patternAnalysis(const std::filesystem::path& inputHeader, std::filesystem::path& outputHeader,
                     const std::string& mode, bool imageOutput, bool textOutput);

enum class PolygonMeasure { Perimeter, Area, DominantNeighbour };

// What the Polygon Analysis dialog's controls hold.
struct PatternAnalysisOptions {
    std::string txtInput;
    std::string txtOutput;
    PolygonMeasure measure = PolygonMeasure::Perimeter;  // optPerimeter, optArea, ...
    bool chkImageOutput = true;
    bool chkTextOutput = false;
    // Set by the run when it stopped because the input does not exist (the
    // dialog puts the focus into the input box).
    bool inputMissing = false;
};

// The dialog's checks in order (for an area or a perimeter a header without
// a cell size above 0 is refused), then `onAccepted` and patternAnalysis; a
// false result is followed by "an error has occurred".
bool runPatternAnalysis(PatternAnalysisOptions& options,
                        const std::function<void()>& onAccepted = {});

}  // namespace kuv
