#pragma once
// Find Depressions in Contours: the run procedure of its dialog.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace kuv {

// What the dialog's controls hold, as typed.
struct ContourDepressionOptions {
    std::string inputName;            // txtDEM
    std::string outputName;           // txtOutput
    std::string intervalText = "10";  // txtContourInterval
};

// Checks the names ("It is necessary to enter a DEM or Output name."), the
// interval ("It is necessary to enter a Contour Interval.", "Invalid
// value"), the input ("Image file does not exist.") and that the output is
// not the input, all before `onAccepted`; names resolve with ".vtr". Then
// shows "Running: Find Depressions in Contours", reads every record (a
// damaged record stops the run), writes the input's header and the record
// of every depression contour in input order, and shows the "Contour
// Statistics" report. The status is clear afterwards. True once the output
// was written.
bool runContourDepressions(ContourDepressionOptions& options,
                           const std::function<void()>& onAccepted = {});

// The report's text: the counts, CR LF between the lines.
std::string contourStatisticsText(std::uint64_t total, std::uint64_t open, std::uint64_t closed,
                                  std::uint64_t peaks, std::uint64_t depressions);

}  // namespace kuv
