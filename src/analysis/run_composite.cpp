/*
 * Combines three single-band images into one composite, stretching each band first if asked. All
 * refusals that need only names, headers and typed text come before onAccepted. The three bands
 * are then held in memory together, stretched in place and packed into the red band's grid, which
 * is the one written. Bands whose cut-offs were not found are remembered during the run and
 * reported after a successful write.
 */
#include "analysis/run_composite.h"

#include <array>
#include <filesystem>
#include <optional>

#include "analysis/rgb_composite.h"
#include "analysis/transforms_run_support.h"
#include "host/host.h"
#include "raster/box_numbers.h"
#include "raster/file_tests.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/number_text.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

namespace {

constexpr std::array<const char*, 3> kBandNames = {"red", "green", "blue"};

}  // namespace

bool runComposite(CompositeOptions& o, const std::function<void()>& onAccepted) {
    Host& h = host();
    // Cleared first so that a band number from an earlier run cannot survive in the same options.
    o.missingBand = 0;
    const std::array<const std::string*, 3> names = {&o.redName, &o.greenName, &o.blueName};
    for (const std::string* name : names)
        if (trimmed(*name).empty()) return refuse(kTitleErrorLowerHas, "Band image missing.");
    if (trimmed(o.outputName).empty()) return refuse(kTitleErrorLowerHas, kNoOutputImageName);

    std::array<std::filesystem::path, 3> bands;
    for (int i = 0; i < 3; ++i) {
        bands[i] = resolveName(*names[i]);
        if (!fileExists(bands[i])) {
            o.missingBand = i + 1;
            return refuse(kTitleError, kFileMissing);
        }
    }
    std::array<ImageHeader, 3> headers;
    for (int i = 0; i < 3; ++i) {
        if (!readInputHeader(bands[i], headers[i])) return false;
        // The red band is compared with itself on the first turn, which passes; the other two are
        // then held to its size.
        if (headers[i].rows != headers[0].rows || headers[i].cols != headers[0].cols)
            return refuse(kTitleError, kInputsNotIdentical);
    }

    // The saturation percentages: 1 and 99 unless the box holds a number.
    // A number must be a percentage that leaves cells between the cut-offs:
    // "nan", "inf", a negative one or one of 50 or more cuts nothing usable.
    const std::optional<double> typed = parseNumber(o.saturationText);
    // The cut-offs lie equally far from both ends: a typed 2 gives 2 and 98.
    const double lowPercent = typed ? *typed : 1.0;
    const double highPercent = typed ? 100.0 - *typed : 99.0;
    if (o.stretch == CompositeStretch::Saturation) {
        const std::optional<float> percent = singleFromText(o.saturationText);
        // The negated form also refuses NaN, for which both comparisons are false. A value of 49.5
        // still leaves cut-offs of 49.5 and 50.5, while 50 would put both at 50. Text that is no
        // number skips the test and uses the defaults.
        if (typed && (!percent || !(*percent >= 0.0f && *percent < 50.0f)))
            return refuse(kTitleError, kSaturationRange);
        for (int i = 0; i < 3; ++i) {
            // With zeros ignored, a band whose header minimum is 0 is counted from 1. This adjusts
            // only the size check; saturationCutoffs below receives the header minimum and the
            // flag itself.
            const float lo = o.ignoreZeros && headers[i].min == 0.0f ? 1.0f : headers[i].min;
            const std::optional<double> bins = saturationBinCount(lo, headers[i].max);
            if (!bins || *bins > kMaxSaturationBins)
                return refuse(kTitleError, std::string("The value range of the ") + kBandNames[i] +
                                               " band is too wide for a saturation stretch.");
        }
    }
    std::filesystem::path output = resolveName(o.outputName);

    if (onAccepted) onAccepted();
    // Declared outside the lambda because the warnings are shown after it has returned.
    std::array<bool, 3> notFound = {false, false, false};
    // The lambda is called at once so that the status object ends with it, before the closing
    // messages appear.
    const bool written = [&] {
        StatusForRun status("Running: RGB Colour Composite");
        return withMemoryGuard([&] {
            std::array<BorderedGrid, 3> grid;
            for (int i = 0; i < 3; ++i)
                if (!readCheckedInputImage(bands[i], headers[i], grid[i], kRingValue, 1.0))
                    return false;
            if (o.stretch != CompositeStretch::None) {
                h.setStatus("Performing image stretches");
                h.processEvents();
            }
            const auto progress = hostRowProgress();
            for (int i = 0; i < 3; ++i) {
                if (o.stretch == CompositeStretch::Linear) {
                    linearStretch(grid[i], headers[i].min, headers[i].max, progress);
                } else if (o.stretch == CompositeStretch::Saturation) {
                    const SaturationCutoffs cut =
                        saturationCutoffs(grid[i], headers[i].min, headers[i].max, lowPercent,
                                          highPercent, o.ignoreZeros);
                    // One missing cut-off is enough to flag the band, and the stretch still goes
                    // ahead with what cut holds.
                    notFound[i] = !cut.lowFound || !cut.highFound;
                    saturationStretch(grid[i], cut, progress);
                }
            }
            // The packed cells end up in the first grid, so the green and blue grids can be freed
            // before writing.
            packComposite(grid[0], grid[1], grid[2], progress);
            grid[1].release();
            grid[2].release();
            h.setStatus("Writing File");
            h.processEvents();
            return writeImage({bands[0], headers[0]}, std::move(grid[0]), output, 1,
                              headers[0].rows, 1, headers[0].cols);
        });
    }();
    // A failed run ends here, so neither the cut-off warnings nor the palette note appear without
    // an output.
    if (!written) return false;
    for (int i = 0; i < 3; ++i)
        if (notFound[i])
            h.message(MessageIcon::Exclamation, kTitleWarning,
                      std::string("The saturation cut-offs of the ") + kBandNames[i] +
                          " band were not found; its header range was used.");
    h.message(MessageIcon::None, "System Warning",
              o.outputName + " must be displayed using the 'RGB' palette.");
    return true;
}

}  // namespace kuv
