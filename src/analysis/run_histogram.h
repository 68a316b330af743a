#pragma once
// The Image Histogram tool's run procedure.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kuv {

// What the Image Histogram dialog's controls hold, as typed.
struct HistogramOptions {
    std::string imageName;      // txtDEM
    std::string binSizeText;    // txtContInt
    std::string lowestText;     // txtLowestCont
    std::string highestText;    // txtHighestCont
    bool cumulative = false;    // chkCummulative
    bool useMask = false;       // optYes
    std::string maskName;       // txtMask
    std::string maskValueText;  // txtMaskValue
};

// Checks the entries (names, the three number boxes, the bin size and the
// number of bins they give, the mask entries, that the images exist and
// that the mask has the image's size) before anything is read; calls
// `onAccepted`; reads the image (and the mask), counts its cells into the
// bins with progress per row and shows the chart. An image without a cell
// in the range (and under the mask value) is reported and no chart is
// made. The status label is cleared on every path. Writes no file. True
// once the chart is shown.
bool runHistogram(HistogramOptions& options, const std::function<void()>& onAccepted = {});

// The range preset of the dialog: the minimum and maximum of the header
// `header` as shortest single-precision texts. None, after "Image file does
// not exist.", when the header is missing, and none when it cannot be read.
struct HistogramRange {
    std::string lowest;
    std::string highest;
};
std::optional<HistogramRange> histogramRangePreset(const std::filesystem::path& header);

}  // namespace kuv
