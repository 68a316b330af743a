/*
 * Counts an image's cells into bins and shows the result as a chart, optionally counting through a
 * masking image. histogramRangePreset supplies the range texts from an image's header, without
 * reading its cells. runHistogram checks the numbers first, then the files and their sizes, calls
 * onAccepted, and reads image and mask in step, one row at a time, into a HistogramCounter. The
 * chart is drawn only after the whole image has been read.
 */
#include "analysis/run_histogram.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "analysis/image_histogram.h"
#include "analysis/image_row_reader.h"
#include "host/host.h"
#include "raster/chart_drawing.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_names.h"
#include "raster/number_text.h"
#include "raster/tool_input.h"

namespace kuv {

namespace {

constexpr const char* kNoInterval = "It is necessary to enter the interval.";
constexpr const char* kNoMaskValue = "Masking value not specified.";

// The number a box holds, in single precision; none for a blank box or a
// text that is no number.
std::optional<float> singleFrom(const std::string& text) {
    const std::optional<double> v = parseNumber(text);
    if (!v) return std::nullopt;
    return static_cast<float>(*v);
}

}  // namespace

// Only a missing file gets its message from here. A header that does not read gives no value, so
// the caller has to handle an empty result in both cases.
std::optional<HistogramRange> histogramRangePreset(const std::filesystem::path& header) {
    if (!fileExists(header)) {
        refuse(kTitleError, kImageFileMissing);
        return std::nullopt;
    }
    ImageHeader h{};
    if (!readHeader(header, h)) return std::nullopt;
    return HistogramRange{formatSingle(h.min), formatSingle(h.max)};
}

bool runHistogram(HistogramOptions& o, const std::function<void()>& onAccepted) {
    if (trimmed(o.imageName).empty())
        return refuse(kTitleErrorLowerHas, "It is necessary to enter an image name.");
    // A box that holds no number counts as blank.
    const std::optional<double> bin = parseNumber(o.binSizeText);
    const std::optional<double> lowest = parseNumber(o.lowestText);
    const std::optional<double> highest = parseNumber(o.highestText);
    if (!bin || !lowest || !highest) return refuse(kTitleErrorLowerHas, kNoInterval);
    // Written as a negation so that NaN in either box is refused too. Equal limits are also
    // refused.
    if (!(*highest > *lowest))
        return refuse(kTitleOccured, "Lowest value must be less than the highest.");
    const float binSize = static_cast<float>(*bin);
    // Tested after narrowing to single precision: a typed 1e-60 is positive as a double but
    // becomes 0 as a float, and is refused here.
    if (!(binSize > 0.0f)) return refuse(kTitleError, "The bin size must be greater than 0.");
    const HistogramLayout layout =
        histogramLayout(static_cast<float>(*lowest), static_cast<float>(*highest), binSize);
    // Zero bins is how histogramLayout reports that the range needs too many of them.
    if (layout.numBins == 0)
        return refuse(kTitleError,
                      "The bin size gives more than 1000000 bins; choose a larger bin size.");
    std::optional<float> maskValue;
    // Without the mask option the mask boxes are not read, so whatever they hold cannot stop the
    // run.
    if (o.useMask) {
        if (trimmed(o.maskName).empty())
            return refuse(kTitleOccured, "Masking image not specified.");
        maskValue = singleFrom(o.maskValueText);
        if (!maskValue) return refuse(kTitleOccured, kNoMaskValue);
    }
    const std::filesystem::path imagePath = resolveName(o.imageName);
    if (!fileExists(imagePath)) return refuse(kTitleError, kImageMissing);
    std::filesystem::path maskPath;
    if (o.useMask) {
        maskPath = resolveName(o.maskName);
        if (!fileExists(maskPath)) return refuse(kTitleError, "Masking image does not exist.");
    }
    ImageHeader header{}, maskHeader{};
    if (!readInputHeader(imagePath, header)) return false;
    if (o.useMask) {
        if (!readInputHeader(maskPath, maskHeader)) return false;
        // The two images are read row against row and share one column count below, so they have
        // to agree in both dimensions.
        if (maskHeader.cols != header.cols || maskHeader.rows != header.rows)
            return refuse(kTitleError, "Image and masking image must have the same dimensions.");
    }

    if (onAccepted) onAccepted();
    const StatusForRun status("Running: Image Histogram (pre-processing)");
    // The image (and the mask) row by row: a row of memory each.
    std::vector<std::int32_t> counts;
    // The counts are declared outside the lambda because the chart is drawn from them after the
    // readers are gone.
    const bool counted = withMemoryGuard([&] {
        ImageRows image, mask;
        // Opened with the rows and columns checked above, which the loop below relies on.
        if (!image.open(imagePath, header.rows, header.cols)) return false;
        if (o.useMask && !mask.open(maskPath, header.rows, header.cols)) return false;
        host().setStatus("Running: Image Histogram");
        HistogramCounter counter(layout);
        // Without a mask maskValue is empty and the fallback only fills the argument; maskRow is
        // then null for every row.
        const float value = maskValue.value_or(1.0f);
        for (int r = 1; r <= header.rows; ++r) {
            // next() moves on by itself, so r serves only to count the rows and drive the
            // progress. A null row ends the run with no chart.
            const float* row = image.next();
            if (!row) return false;
            const float* maskRow = nullptr;
            // The assignment inside the test is intended. The mask moves on exactly once per image
            // row, and not at all when no mask is used.
            if (o.useMask && !(maskRow = mask.next())) return false;
            counter.addRow(row, maskRow, value, header.cols);
            // Runs from 1/rows up to exactly 1 at the last row.
            host().progress(static_cast<float>(r) / static_cast<float>(header.rows));
        }
        counts = counter.counts(o.cumulative);
        return true;
    });
    if (!counted) return false;
    // An empty list of counts also passes this test, so a chart is drawn only when at least one
    // bin is filled.
    if (std::all_of(counts.begin(), counts.end(), [](std::int32_t n) { return n == 0; }))
        return refuse(kTitleError, "Image does not contain any cells with Mask value.");
    // The chart is given the image name as typed, not the resolved path.
    showChart(histogramChart(counts, layout, layout.lowest, layout.binSize, o.imageName));
    return true;
}

}  // namespace kuv
