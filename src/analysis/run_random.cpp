/*
 * Fills a grid of a base image's size with random values, rearranges them on request for spatial
 * autocorrelation, and writes the result. runRandom turns the dialog's texts into numbers and
 * hands them to generateRandomField, which draws, swaps, writes and then warns, in that order.
 * Drawing and swapping share the host's generator, so the swaps continue from the state the draws
 * left behind.
 */
#include "analysis/run_random.h"

#include <cmath>
#include <optional>

#include "analysis/random_field.h"
#include "host/host.h"
#include "raster/box_numbers.h"
#include "raster/file_tests.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/number_text.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

// The base text of the status; the phases append their own suffix to it.
constexpr const char* kStatus = "Running: generate a random field";

// True (after the message) when the field's values would leave single
// precision: every cell would be infinite or NaN.
bool refuseUnfitRange(bool uniform, float value1, float value2) {
    // False means that the values fit, so a caller can leave at once on true. The two values are
    // the bounds of a uniform field, but the mean and standard deviation of a normal one.
    if (randomFieldRangeFits(uniform, value1, value2)) return false;
    refuse(kTitleError, uniform ? kRandomRangeTooWide : kRandomSpreadTooWide);
    return true;
}

}  // namespace

bool generateRandomField(const fs::path& baseHeader, fs::path& outputHeader,
                         const std::string& distribution, float value1, float value2,
                         double autocorrelation) {
    const bool uniform = distribution == "uniform";
    // An unknown word ends the run without a message, before the status is set.
    if (!uniform && distribution != "normal") return false;
    // runRandom has made the same test, so its values pass here without a second message; this one
    // covers direct callers.
    if (refuseUnfitRange(uniform, value1, value2)) return false;
    Host& h = host();
    h.setStatus(kStatus);
    return withMemoryGuard([&] {
        ImageHeader header;
        if (!readInputHeader(baseHeader, header)) return false;
        BorderedGrid field = newRandomFieldGrid(header.cols, header.rows);
        // Held by reference so that the draws advance the host's own generator. With a copy, the
        // next run would start from the same state and repeat the numbers.
        std::mt19937& generator = h.random();
        const ProgressFn progress = hostProgress();
        if (uniform) {
            drawUniformField(field, value1, value2, generator, progress);
        } else {
            h.setStatus(std::string(kStatus) + " (pre-processing)");
            NormalTable table;
            if (!makeNormalTable(value1, value2, table)) return false;
            h.setStatus(kStatus);
            drawNormalField(field, table, generator, progress);
        }
        AutocorrelationOutcome outcome;
        bool tooSmall = false;
        if (autocorrelationRequested(autocorrelation)) {
            // A field of 2 rows and 10 columns only sets the flag: it is still written as drawn,
            // and the warning follows the write.
            if (header.cols < 3 || header.rows < 3) {
                tooSmall = true;
            } else {
                h.setStatus("Enhancing spatial autocorrelation");
                outcome = enhanceAutocorrelation(field, autocorrelation, generator, progress);
            }
        }
        h.setStatus(std::string(kStatus) + " (writing file)");
        // The field is moved into the writer and must not be used afterwards. Its indices start at
        // 0, so 100 rows are written as 0 to 99.
        if (!writeImage({baseHeader, header}, std::move(field), outputHeader, 0, header.rows - 1, 0,
                        header.cols - 1, "float"))
            return false;
        // Clears the status before the warnings are shown. A return of false after the status was
        // set does not pass here, so the caller has to clear it, as runRandom does.
        h.clearStatus();
        if (tooSmall)
            h.message(MessageIcon::Exclamation, kTitleWarning,
                      "The field is too small for spatial autocorrelation (it needs at least 3 "
                      "rows and 3 columns); it was written without it.");
        // Both parts are needed: without a swapping run there is no ratio to report, and a run
        // that reached its target needs no warning.
        if (outcome.ran && !outcome.reached)
            h.message(MessageIcon::Exclamation, kTitleWarning,
                      "The autocorrelation target was not reached: the ratio is " +
                          formatGeneral(outcome.ratio, 4) + " after " +
                          std::to_string(outcome.passes) + " passes (target " +
                          formatGeneral(outcome.target, 4) +
                          "). The field was written as it stands.");
        return true;
    });
}

bool runRandom(RandomOptions& options, const std::function<void()>& onAccepted) {
    if (trimmed(options.txtMinValue).empty() || trimmed(options.txtMaxValue).empty())
        return refuse(kTitleError, "Min or Max Value Not Specified.");
    const auto value1 = singleFromText(options.txtMinValue);
    const auto value2 = singleFromText(options.txtMaxValue);
    if (!value1 || !value2) return refuse(kTitleError, "Inappropriate Min or Max Value.");
    // Tested before onAccepted, so the dialog can still take other values.
    if (refuseUnfitRange(!options.optNormal, *value1, *value2)) return false;
    if (trimmed(options.txtOutput).empty()) return refuse(kTitleError, kNoOutputImageName);
    const fs::path base = resolveName(options.txtDEM);
    if (!fileExists(base)) return refuse(kTitleError, kImageFileMissing);
    fs::path output = resolveName(options.txtOutput);
    if (onAccepted) onAccepted();
    const bool written = generateRandomField(base, output, options.optNormal ? "normal" : "uniform",
                                             *value1, *value2, static_cast<double>(options.slider));
    if (!written) host().message(MessageIcon::None, kTitleError, "Random field generation failed");
    host().clearStatus();
    return written;
}

}  // namespace kuv
