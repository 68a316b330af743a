/*
 * Turns two images, each optionally restricted by a mask, into two sorted samples and shows their
 * statistics and the chosen tests as one text report. The run procedure first checks the dialog's
 * entries and the headers and gathers them into one source record per image. Each record is then
 * read into a sample, with a counting pass over the mask beforehand when there is one. The samples
 * feed the statistics and tests, whose results the report function only formats. The reading code
 * relies on the earlier size check, because it opens a mask with its image's rows and columns.
 */
#include "analysis/run_distribution_comparison.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "analysis/image_row_reader.h"
#include "raster/box_numbers.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_names.h"
#include "raster/image_pair_writer.h"
#include "raster/number_text.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr const char* kMaskValueMissing = "Mask value not specified.";
constexpr const char* kInvalidMaskValue = "Invalid mask value.";

// One image of the comparison with its optional mask, as resolved and
// checked before the run.
struct SampleSource {
    fs::path image;
    // Its rows and cols also size the reads of the mask, so both must agree before readSample
    // runs.
    ImageHeader imageHeader;
    bool usesMask = false;
    fs::path mask;
    // Filled from the box even when usesMask is false; it is then neither counted against nor
    // printed.
    float maskValue = 0.0f;
};

// The cells of the mask that hold the mask value, counted row by row, so
// that the sample's list is allocated once at its size. No value after
// "File not read." when the mask cannot be read.
std::optional<std::size_t> countSelected(const SampleSource& source) {
    const ImageHeader& h = source.imageHeader;
    ImageRows mask;
    if (!mask.open(source.mask, h.rows, h.cols)) return std::nullopt;
    std::size_t count = 0;
    for (int r = 0; r < h.rows; ++r) {
        const float* row = mask.next();
        if (!row) return std::nullopt;
        // The match is exact float equality, so 1.0001 does not count for a mask value of 1, and a
        // NaN cell matches nothing.
        for (int c = 0; c < h.cols; ++c)
            if (row[c] == source.maskValue) ++count;
    }
    // A count of 0 is still a value, distinct from the nullopt of a failed read: readSample goes
    // on with it and ends in the refusal of an empty sample.
    return count;
}

// The refusal of an empty sample, naming the image and its mask: no cell of
// the mask held the mask value, or no selected cell held a value (NaN).
bool refuseEmptySample(bool first, bool noCellSelected) {
    if (noCellSelected)
        return refuse(kTitleError, first ? "The sample of the first image is empty: no cell of "
                                           "Mask1 holds its mask value."
                                         : "The sample of the second image is empty: no cell of "
                                           "Mask2 holds its mask value.");
    return refuse(kTitleError, first ? "The first image holds no value that can be compared."
                                     : "The second image holds no value that can be compared.");
}

// Reads the image (and its mask) row by row into a sorted sample. A read
// that fails shows "File not read." (ImageRows) and an empty sample is
// refused; neither gives a sample.
std::optional<Sample> readSample(const SampleSource& source, bool first) {
    const ImageHeader& h = source.imageHeader;
    // Both factors are widened before the multiplication: 50000 rows of 50000 columns make
    // 2,500,000,000 cells, more than a 32-bit int holds. Without a mask this is the size passed to
    // the builder.
    std::size_t expected = static_cast<std::size_t>(h.rows) * static_cast<std::size_t>(h.cols);
    if (source.usesMask) {
        const auto selected = countSelected(source);
        if (!selected) return std::nullopt;
        expected = *selected;
    }
    // The mask is opened afresh here, since countSelected read through its own reader; image and
    // mask must both start at row 0.
    ImageRows image, mask;
    if (!image.open(source.image, h.rows, h.cols) ||
        (source.usesMask && !mask.open(source.mask, h.rows, h.cols)))
        return std::nullopt;
    const std::size_t cols = static_cast<std::size_t>(h.cols);
    SampleBuilder builder(expected);
    for (int r = 0; r < h.rows; ++r) {
        const float* row = image.next();
        // One mask row is taken for each image row, which keeps the two readers in step. A null
        // maskRow means either no mask or a failed read, so the next test looks at usesMask to
        // tell them apart.
        const float* maskRow = row && source.usesMask ? mask.next() : nullptr;
        if (!row || (source.usesMask && !maskRow)) return std::nullopt;
        builder.addRow(std::span<const float>(row, cols), maskRow, source.maskValue);
    }
    // Taken before finish(), which consumes the builder. It separates the two kinds of empty
    // sample: with 40 cells selected and all of them NaN this is false, and the message speaks of
    // missing values instead of the mask.
    const bool noCellSelected = builder.selectedCells() == 0;
    Sample sample = std::move(builder).finish();
    if (sample.empty()) {
        refuseEmptySample(first, noCellSelected);
        return std::nullopt;
    }
    return sample;
}

// Two tabs separate the columns, matching the "Stat" heading row: "n:" with 12 and 9 gives "n:",
// 12 and 9, each two tabs apart, then the line end.
std::string statisticsLine(const char* label, const std::string& first, const std::string& second) {
    return std::string(label) + "\t\t" + first + "\t\t" + second + kLineEnd;
}

}  // namespace

// Names appear as typed, but mask values are printed from the parsed numbers and not from the text
// of the boxes.
std::string comparisonReportText(const DistributionOptions& o, float firstMaskValue,
                                 float secondMaskValue, const SampleStatistics& s1,
                                 const SampleStatistics& s2, const std::optional<KsResult>& ks,
                                 const std::optional<MwResult>& mw) {
    const std::string rule = reportRule();
    std::string out = std::string("Compare Statistical Distributions For Differences") + kLineEnd;
    out += rule + kLineEnd;
    out += "First Image: " + o.firstName + kLineEnd;
    if (o.firstUsesMask) {
        out += "Mask1: " + o.firstMaskName + kLineEnd;
        out += "Mask Value:\t\t" + formatSingle(firstMaskValue) + kLineEnd;
    }
    out += kLineEnd;
    out += "Second Image: " + o.secondName + kLineEnd;
    if (o.secondUsesMask) {
        out += "Mask2: " + o.secondMaskName + kLineEnd;
        out += "Mask Value:\t\t" + formatSingle(secondMaskValue) + kLineEnd;
    }
    out += rule + kLineEnd;
    out += std::string("Distribution Statistics") + kLineEnd;
    out += kLineEnd;
    out += std::string("Stat\t\tS1\t\tS2") + kLineEnd;
    out += statisticsLine("n:", std::to_string(s1.n), std::to_string(s2.n));
    out += statisticsLine("Min:", formatSingle(s1.min), formatSingle(s2.min));
    out += statisticsLine("10th:", formatSingle(s1.p10), formatSingle(s2.p10));
    out += statisticsLine("25th:", formatSingle(s1.p25), formatSingle(s2.p25));
    out += statisticsLine("Median:", formatSingle(s1.median), formatSingle(s2.median));
    out += statisticsLine("Mean:", formatDouble(s1.mean), formatDouble(s2.mean));
    out += statisticsLine("75th:", formatSingle(s1.p75), formatSingle(s2.p75));
    out += statisticsLine("90th:", formatSingle(s1.p90), formatSingle(s2.p90));
    out += statisticsLine("Max:", formatSingle(s1.max), formatSingle(s2.max));
    // A test's block depends on whether its result is present, not on the option flags, so a
    // caller leaves a test out by passing an empty optional.
    if (ks) out += ksReportBlock(*ks);
    if (mw) out += mwReportBlock(*mw);
    out += rule;
    return out;
}

// Each refusal returns at once, so the user sees one message at a time. Checks on the entries
// alone come first, then those that look for files, then those that read headers.
bool runDistributionComparison(DistributionOptions& o, const std::function<void()>& onAccepted) {
    if (trimmed(o.firstName).empty() || trimmed(o.secondName).empty())
        return refuse(kTitleErrorLowerHas, "Image not specified.");
    if (o.firstUsesMask && trimmed(o.firstMaskName).empty())
        return refuse(kTitleErrorLowerHas, "Mask1 not specified.");
    if (o.secondUsesMask && trimmed(o.secondMaskName).empty())
        return refuse(kTitleErrorLowerHas, "Mask2 not specified.");
    if (o.firstUsesMask && trimmed(o.firstMaskValueText).empty())
        return refuse(kTitleErrorLowerHas, kMaskValueMissing);
    if (o.secondUsesMask && trimmed(o.secondMaskValueText).empty())
        return refuse(kTitleErrorLowerHas, kMaskValueMissing);
    // Both boxes must hold numbers, also one hidden by its "No" option.
    const auto firstValue = singleFromText(o.firstMaskValueText);
    if (!firstValue) return refuse(kTitleErrorLowerHas, kInvalidMaskValue);
    const auto secondValue = singleFromText(o.secondMaskValueText);
    if (!secondValue) return refuse(kTitleErrorLowerHas, kInvalidMaskValue);
    if (!o.ksTest && !o.mwTest) return refuse(kTitleErrorLowerHas, "No test has been selected.");

    SampleSource first, second;
    first.image = resolveName(o.firstName);
    if (!fileExists(first.image)) return refuse(kTitleError, "Image1 does not exist.");
    second.image = resolveName(o.secondName);
    if (!fileExists(second.image)) return refuse(kTitleError, "Image2 does not exist.");
    first.usesMask = o.firstUsesMask;
    first.maskValue = *firstValue;
    if (first.usesMask) {
        first.mask = resolveName(o.firstMaskName);
        if (!fileExists(first.mask)) return refuse(kTitleError, "Mask1 does not exist.");
    }
    second.usesMask = o.secondUsesMask;
    second.maskValue = *secondValue;
    if (second.usesMask) {
        second.mask = resolveName(o.secondMaskName);
        if (!fileExists(second.mask)) return refuse(kTitleError, "Mask2 does not exist.");
    }

    // The sizes come from the headers, so a mask of another size is refused
    // while the dialog still shows the entries.
    if (!readInputHeader(first.image, first.imageHeader)) return false;
    if (!readInputHeader(second.image, second.imageHeader)) return false;
    // Each mask is compared with its own image only. The two images may differ in size, say 100 by
    // 200 and 50 by 50, because their values are compared as distributions and not cell by cell.
    for (const SampleSource* s : {&first, &second}) {
        if (!s->usesMask) continue;
        ImageHeader maskHeader;
        if (!readInputHeader(s->mask, maskHeader)) return false;
        if (maskHeader.cols != s->imageHeader.cols || maskHeader.rows != s->imageHeader.rows)
            return refuse(kTitleError, "Mask and image have different dimensions.");
    }

    if (onAccepted) onAccepted();
    StatusForRun status("Running: Compare distributions");
    // Both samples are held in memory together from here until the report is shown. The lambda's
    // false returns follow a message already given by readSample, so nothing more is reported
    // here.
    return withMemoryGuard([&] {
        const auto sample1 = readSample(first, true);
        if (!sample1) return false;
        const auto sample2 = readSample(second, false);
        if (!sample2) return false;
        const SampleStatistics stats1 = sampleStatistics(*sample1);
        const SampleStatistics stats2 = sampleStatistics(*sample2);
        std::optional<KsResult> ks;
        std::optional<MwResult> mw;
        // A test that was not chosen leaves its optional empty, which drops its block from the
        // report; the check above ensures that at least one runs.
        if (o.ksTest) ks = kolmogorovSmirnov(*sample1, *sample2);
        if (o.mwTest) mw = mannWhitney(*sample1, *sample2);
        host().showReport(
            "", comparisonReportText(o, first.maskValue, second.maskValue, stats1, stats2, ks, mw),
            kComparisonReportSize);
        return true;
    });
}

}  // namespace kuv
