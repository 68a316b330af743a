#pragma once
// The Image Correlation tool's run procedure.

#include <functional>
#include <string>

namespace kuv {

// What the Image Correlation dialog's controls hold, as typed.
struct CorrelationOptions {
    std::string firstName;             // txtDEM
    std::string secondName;            // txtDEM2
    std::string firstBackgroundText;   // txtBackground1 (blank: none)
    std::string secondBackgroundText;  // txtBackground2 (blank: none)
};

// Refuses blank names, a missing header or data file, images of different
// sizes and a background box that holds text but no number before anything
// is read; calls `onAccepted`; reads both images, correlates them with
// progress per row and shows the report in a new report window. Images over
// whose pairs either is constant (or that share no pair) are reported and
// no report is made. The status label is cleared on every path. Writes no
// file. True once the report is shown.
bool runCorrelation(CorrelationOptions& options, const std::function<void()>& onAccepted = {});

}  // namespace kuv
