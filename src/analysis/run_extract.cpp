/*
 * Computes one statistic, or all of them, of a data image for each feature of a second image, and
 * writes a text table, an image or both. runExtract turns the dialog's typed options into checked
 * values, calls onAccepted and hands over to extractStats, which repeats the pair and output
 * checks because it can also be called directly. There the feature IDs are collected first, then
 * the per-feature figures are accumulated, and the table and the image are both made from those
 * same figures. The outputs stand only once keep() has been reached.
 */
#include "analysis/run_extract.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "analysis/feature_statistics.h"
#include "host/host.h"
#include "raster/atomic_file.h"
#include "raster/box_numbers.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/number_text.h"
#include "raster/ring_value.h"
#include "raster/run_outputs.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSizesDiffer = "Rows and Columns do not match";

// Appends to the whole name instead of replacing an extension, so a base "map.v2" gives
// "map.v2.txt" and keeps its own dot.
fs::path withSuffix(const fs::path& base, const char* suffix) {
    return fs::path(base.string() + suffix);
}

// extractStats takes the statistic as text, so each word returned here has to be one that
// featureStatisticFromWord accepts. An enumerator added without a case of its own would come out
// as "all".
const char* wordOf(ExtractStatistic statistic) {
    switch (statistic) {
        case ExtractStatistic::Average:
            return "average";
        case ExtractStatistic::Range:
            return "range";
        case ExtractStatistic::Minimum:
            return "minimum";
        case ExtractStatistic::Maximum:
            return "maximum";
        case ExtractStatistic::Total:
            return "total";
        case ExtractStatistic::StdDev:
            return "SD";
        case ExtractStatistic::Diversity:
            return "diversity";
        case ExtractStatistic::Dominant:
            return "dominant";
        case ExtractStatistic::Percentile:
            return "percentile";
        case ExtractStatistic::All:
            break;
    }
    return "all";
}

// The data-file and size checks, shared by the dialog's run (before it
// hides) and extractStats: the two headers' sizes, the data files present.
bool checkImagePair(const fs::path& dataHeader, const fs::path& featureHeader,
                    ImageHeader& dataInfo, ImageHeader& featureInfo) {
    if (!readInputHeader(dataHeader, dataInfo)) return false;
    if (!fileExists(dataPathOf(dataHeader))) return refuse(kTitleError, kImageFileMissing);
    if (!readInputHeader(featureHeader, featureInfo)) return false;
    // The sizes are compared before the feature image's data file is looked for, so a pair with
    // both faults is reported as differing in size.
    if (featureInfo.rows != dataInfo.rows || featureInfo.cols != dataInfo.cols)
        return refuse(kTitleError, kSizesDiffer);
    if (!fileExists(dataPathOf(featureHeader))) return refuse(kTitleError, kImageFileMissing);
    return true;
}

}  // namespace

bool extractStats(const fs::path& dataHeader, const fs::path& featureHeader,
                  const fs::path& imageOutputBase, const fs::path& textOutputBase,
                  const std::string& statType, bool imageOutput, bool textOutput,
                  float backgroundValue, float percentile, bool* reasonGiven) {
    Host& h = host();
    h.setStatus("Running: Generate Statistics");
    const auto statistic = featureStatisticFromWord(statType);
    if (!statistic) {
        h.message(MessageIcon::None, kTitleError,
                  "Statistic type not recognized. Please check syntax.");
        return false;
    }
    ImageHeader dataInfo, featureInfo;
    if (!checkImagePair(dataHeader, featureHeader, dataInfo, featureInfo)) return false;
    // An image cell holds one number, so "all" gets no image even when imageOutput is set.
    const bool wantImage = imageOutput && *statistic != FeatureStatistic::All;
    const fs::path table = withSuffix(textOutputBase, ".txt");
    fs::path out = withSuffix(imageOutputBase, ".dep");
    // Both outputs can be written before either is: a run whose image cannot
    // be written leaves no table behind.
    if (textOutput && !RunOutputs::checkFile(table)) return false;
    if (wantImage && !RunOutputs::checkImage(out)) return false;
    // Declared before the first write and outside the guarded lambda, so that any return without
    // keep() undoes what was written, a replaced table included.
    RunOutputs outputs;
    return withMemoryGuard([&] {
        // Each header is read again before its data (readCheckedInputImage
        // in two steps): one that changed since the checks is a reason of its
        // own, which the calculator's statement gives alone.
        const auto readChecked = [&](const fs::path& headerPath, ImageHeader& info,
                                     BorderedGrid& grid) {
            if (!readInputHeaderAgain(headerPath, info)) {
                // The flag is set here and nowhere reset, so a caller that passes one has to start
                // it at false.
                if (reasonGiven) *reasonGiven = true;
                return false;
            }
            return readInputData(headerPath, info, grid, kRingValue, 1.0);
        };
        BorderedGrid data, feature;
        if (!readChecked(dataHeader, dataInfo, data)) return false;
        if (!readChecked(featureHeader, featureInfo, feature)) return false;
        // The headers were read a second time since the first comparison, so the grids themselves
        // are compared before their cells are paired.
        if (feature.cols() != data.cols() || feature.rows() != data.rows())
            return refuse(kTitleError, kSizesDiffer);
        const ProgressFn progress = hostProgress();
        // The accumulation, the table and the image all work from this one set of IDs, so it has
        // to be complete before any of them starts.
        const auto ids = FeatureIds::collect(feature, backgroundValue, progress);
        if (!ids)
            return refuse(kTitleError,
                          "The feature definition image holds a value that is no feature ID (not "
                          "a number, or beyond the 64-bit whole numbers).");
        FeatureValueSummary summary;
        const bool counts =
            *statistic == FeatureStatistic::Diversity || *statistic == FeatureStatistic::Dominant;
        // Only diversity and dominant need this extra pass over the values. For every other
        // statistic the summary stays empty and a null pointer is passed in its place below.
        if (counts)
            featureValueTable(data, feature, ids->minID(), ids->maxID(), summary, backgroundValue);
        // Percentiles have an accumulation of their own, the one that takes the fraction; all the
        // other statistics share accumulateFeatures.
        auto acc = *statistic == FeatureStatistic::Percentile
                       ? accumulateFeaturesWithPercentiles(data, feature, *ids, backgroundValue,
                                                           percentile, progress)
                       : accumulateFeatures(data, feature, *ids, backgroundValue, progress);
        // From here on acc and summary carry the results. Releasing the data grid now gives its
        // memory back before the output image is built.
        data.release();

        if (textOutput) {
            const std::string text = featureStatisticTable(*statistic, percentile, *ids, acc,
                                                           counts ? &summary : nullptr);
            if (!writeTextFileAtomically(table, text))
                return refuse(kTitleError, "The file " + table.string() + " could not be written.");
        }
        if (wantImage) {
            // The image is built by going over the feature grid again, so that grid can be
            // released only after this call.
            BorderedGrid image = featureStatisticImage(feature, *ids, backgroundValue, *statistic,
                                                       acc, counts ? &summary : nullptr, progress);
            feature.release();
            if (!writeImageWhole({featureHeader, featureInfo}, image, out, 1, featureInfo.rows, 1,
                                 featureInfo.cols, "float"))
                return false;
        }
        // Reached only when each requested write has succeeded. Placed any earlier, it would leave
        // the table standing after a failed image.
        outputs.keep();
        // The failing returns above leave the status as it is; runExtract clears it after them.
        h.clearStatus();
        return true;
    });
}

fs::path extractOutputBase(const std::string& typedName) {
    std::string name = typedName;
    // Both endings are four characters long, so one resize serves either: "soils.DEP" becomes
    // "soils". Only one ending is dropped, so "a.txt.dep" becomes "a.txt".
    if (hasExtension(name, ".dep") || hasExtension(name, ".txt")) name.resize(name.size() - 4);
    return resolveName(name, "");
}

bool runExtract(ExtractOptions& options, const std::function<void()>& onAccepted) {
    if (trimmed(options.txtOutputImage).empty())
        return refuse(kTitleErrorLowerHas, "It is necessary to enter an Output File name.");
    if (trimmed(options.txtDEM).empty() || trimmed(options.txtDEM2).empty())
        return refuse(kTitleErrorLowerHas, "It is necessary to enter an Image name.");
    const fs::path dataHeader = resolveName(options.txtDEM);
    const fs::path featureHeader = resolveName(options.txtDEM2);
    if (!fileExists(dataHeader)) return refuse(kTitleError, kImageFileMissing);
    if (!fileExists(featureHeader)) return refuse(kTitleError, kImageFileMissing);
    // Used when the background box is blank. It is a whole number below 2^24, so single precision
    // holds it exactly.
    float background = -9999999.0f;
    if (!trimmed(options.txtBackground).empty()) {
        const auto value = singleFromText(options.txtBackground);
        if (!value) return refuse(kTitleError, "Inappropriate background value.");
        background = *value;
    }
    float fraction = 0.0f;
    if (options.statistic == ExtractStatistic::Percentile) {
        const auto value = parseNumber(options.txtPercentile);
        // NaN needs its own test because std::clamp would let it through: its comparisons with
        // both limits are false.
        if (!value || std::isnan(*value))
            return refuse(kTitleError, "Inappropriate percentile value.");
        float percent = static_cast<float>(*value);
        // A number outside the range is pulled in, not refused: 150 becomes 100 and gives 1.0, -5
        // gives 0.0, and 25 gives 0.25.
        percent = std::clamp(percent, 0.0f, 100.0f);
        fraction = percent / 100.0f;
    }
    ImageHeader dataInfo, featureInfo;
    // extractStats makes the same checks again. Making them here too lets a refusal come before
    // onAccepted.
    if (!checkImagePair(dataHeader, featureHeader, dataInfo, featureInfo)) return false;
    const fs::path base = extractOutputBase(options.txtOutputImage);
    if (options.chkText && !RunOutputs::checkFile(withSuffix(base, ".txt"))) return false;
    // This condition has to stay the same as wantImage in extractStats, or the path checked here
    // is not the path written there.
    if (options.chkImage && options.statistic != ExtractStatistic::All &&
        !RunOutputs::checkImage(withSuffix(base, ".dep")))
        return false;
    if (onAccepted) onAccepted();
    // One base serves both outputs, which differ only in their suffix. The fraction is still 0
    // here unless the percentile was chosen.
    const bool written =
        extractStats(dataHeader, featureHeader, base, base, wordOf(options.statistic),
                     options.chkImage, options.chkText, background, fraction);
    // Follows any message extractStats has already shown, so one failure can bring up two.
    if (!written)
        host().message(MessageIcon::None, kTitleError,
                       "There was an unexpected error during the extract operation.");
    host().clearStatus();
    return written;
}

}  // namespace kuv
