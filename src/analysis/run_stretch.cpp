/*
 * Rescales an image's values into a chosen range and writes the result as a new image. runStretch
 * turns the typed boxes into numbers and a method word; contrastStretch turns the word into a
 * StretchMethod and tests the method's own limits again, because it can also be called without the
 * dialog. Values go from the input grid to a second grid of the same size, and the histogram
 * method then equalises that second grid in place. A failed contrastStretch can leave its status
 * text standing, which runStretch clears.
 */
#include "analysis/run_stretch.h"

#include <cmath>
#include <optional>

#include "analysis/contrast_stretch.h"
#include "host/host.h"
#include "raster/box_numbers.h"
#include "raster/file_tests.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/number_text.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kBadMinMax = "Inappropriate Min or Max value.";

// The words must match what stretchMethodFromWord accepts, or contrastStretch returns false.
// LinearSaturation leaves the switch for the last return, so each path gives a word.
const char* methodWord(StretchOption option) {
    switch (option) {
        case StretchOption::Linear:
            return "linear";
        case StretchOption::Histogram:
            return "histo";
        case StretchOption::LinearSaturation:
            break;
    }
    return "linear saturation";
}

}  // namespace

bool contrastStretch(const fs::path& inputHeader, fs::path& outputHeader, const std::string& method,
                     float maxValue, float minValue, float saturationPercent, bool includeZeros,
                     bool* reasonGiven) {
    StretchMethod kind;
    // An unknown word fails before the status is touched, and without a message.
    if (!stretchMethodFromWord(method, kind)) return false;
    Host& h = host();
    h.setStatus("Running: Contrast Stretch");
    return withMemoryGuard([&] {
        if (kind == StretchMethod::Histogram && !equalisationBoundsUsable(minValue, maxValue))
            return false;
        // Written as a negated range so that NaN is refused too: 49.5 passes, while 50 and NaN do
        // not. This test and the one above show no message of their own.
        if (kind == StretchMethod::LinearSaturation &&
            !(saturationPercent >= 0.0f && saturationPercent < 50.0f))
            return false;
        ImageHeader header;
        BorderedGrid input;
        if (!readInputImage(inputHeader, header, input, kRingValue, 1.0)) return false;
        // A NaN or infinite cell is refused as Convert to Z-Scores refuses
        // it: a linear stretch would carry it into the output, and no bin
        // of the other methods holds it.
        if (refuseNonFiniteValues(input)) {
            if (reasonGiven) *reasonGiven = true;
            return false;
        }
        // The test uses the header's minimum and maximum because these same two values become the
        // input range below; the cells are not scanned for it.
        if (header.max == header.min) {
            if (reasonGiven) *reasonGiven = true;
            return refuse(kTitleError, kNoSpread);
        }
        BorderedGrid output = BorderedGrid::withRing(header.cols, header.rows);
        StretchRange range;
        range.inMin = header.min;
        range.inMax = header.max;
        range.minValue = minValue;
        range.maxValue = maxValue;
        const ProgressFn progress = hostProgress();
        bool done = false;
        if (kind == StretchMethod::LinearSaturation) {
            done =
                saturationStretch(input, output, range, saturationPercent, includeZeros, progress);
        } else {
            // The histogram method needs this linear result first, since equaliseHistogram works
            // on output alone. The input is therefore released before the second step to lower the
            // memory in use.
            done = linearStretch(input, output, range, progress);
            if (done && kind == StretchMethod::Histogram) {
                input.release();
                done = equaliseHistogram(output, minValue, maxValue, progress);
            }
        }
        if (!done) return false;
        // On the histogram path this is the second release of the same grid, so release must stay
        // harmless when repeated.
        input.release();
        h.setStatus("Writing File");
        if (!writeImage({inputHeader, header}, std::move(output), outputHeader, 1, header.rows, 1,
                        header.cols, "float"))
            return false;
        h.clearStatus();
        return true;
    });
}

bool runStretch(StretchOptions& options, const std::function<void()>& onAccepted) {
    // Reset first, so that options used for a second run do not keep the answer of the first.
    options.inputMissing = false;
    if (trimmed(options.txtRed).empty()) return refuse(kTitleError, "Input image missing.");
    if (trimmed(options.txtOutput).empty()) return refuse(kTitleError, kNoOutputImageName);
    const fs::path input = resolveName(options.txtRed);
    if (!fileExists(input)) {
        options.inputMissing = true;
        return refuse(kTitleError, kFileMissing);
    }
    fs::path output = resolveName(options.txtOutput);
    if (trimmed(options.txtMin).empty() || trimmed(options.txtMax).empty())
        return refuse(kTitleError, "Min or Max value not specified.");
    const auto minValue = singleFromText(options.txtMin);
    const auto maxValue = singleFromText(options.txtMax);
    if (!minValue || !maxValue) return refuse(kTitleError, kBadMinMax);
    // The negated comparison refuses equal values, such as 5 and 5, as well as a reversed pair.
    if (!(*minValue < *maxValue))
        return refuse(kTitleError, "Min value must be less than Max value.");
    if (options.method == StretchOption::Histogram) {
        // A value with a fraction changes when truncated: 0.5 becomes 0 and is refused, while 255
        // stays 255.
        if (std::trunc(*minValue) != *minValue || std::trunc(*maxValue) != *maxValue)
            return refuse(kTitleError,
                          "For a histogram equalization the Min and Max values must be whole "
                          "numbers.");
        if (!equalisationBoundsUsable(*minValue, *maxValue))
            return refuse(kTitleError,
                          "The histogram equalization can use at most 16,777,216 levels.");
    }
    // Read for each method but tested only for linear saturation, so unreadable text in this box
    // does not stop the other two; they pass on 0.
    const auto typedSaturation = singleFromText(options.txtSaturation);
    float saturation = typedSaturation.value_or(0.0f);
    if (options.method == StretchOption::LinearSaturation) {
        // The optional must be tested before the range, because its fallback of 0 would pass as a
        // valid saturation.
        if (!typedSaturation) return refuse(kTitleError, "Inappropriate saturation value.");
        if (!(saturation >= 0.0f && saturation < 50.0f))
            return refuse(kTitleError, kSaturationRange);
    }
    if (onAccepted) onAccepted();
    // The maximum goes before the minimum, and both are floats, so a swap would still compile.
    // chkZero means ignore zeros while the parameter means include them, hence the negation.
    const bool written = contrastStretch(input, output, methodWord(options.method), *maxValue,
                                         *minValue, saturation, !options.chkZero);
    if (!written) host().message(MessageIcon::None, "KUV", "An error has occurred");
    host().clearStatus();
    return written;
}

}  // namespace kuv
