#pragma once
// The Pixel Aggregation tool's run procedure.

#include <functional>
#include <string>

#include "analysis/pixel_aggregation.h"

namespace kuv {

// What the Pixel Aggregation dialog's controls hold, as typed.
struct AggregationOptions {
    std::string demName;           // txtDEM
    std::string outputName;        // txtOutput
    std::string factorText = "2";  // txtAggFactor
    AggregationOutput output = AggregationOutput::Mean;
};

// The factor as a 16-bit whole number (half to even): "Invalid aggregation
// factor." (no icon, "KUV") for a text that is no number or beyond the
// 16-bit range, "Aggregation factor must be greater than or equal to 2.";
// then blank names, a missing input, an input header whose extent fails
// the shared extent check and a factor above the image's rows or columns,
// all before the dialog hides. Calls `onAccepted`; reads the
// input, aggregates with progress per output row and writes the pattern
// with the input's header lines, the mean and RMS images with the coarser
// extent's lines ("min:" TAB). The status label is cleared on every path.
// True once the output is in place.
bool runAggregation(AggregationOptions& options, const std::function<void()>& onAccepted = {});

}  // namespace kuv
