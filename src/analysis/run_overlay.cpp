#include "analysis/run_overlay.h"

#include <filesystem>

#include "analysis/transforms_run_support.h"
#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/legacy_image_io.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

bool runOverlay(OverlayOptions& o, const std::function<void()>& onAccepted) {
    Host& h = host();
    if (trimmed(o.firstName).empty() || trimmed(o.secondName).empty() ||
        trimmed(o.outputName).empty())
        return refuse(kTitleErrorLowerHas, kNoImageOrOutputName);
    const std::filesystem::path first = resolveName(o.firstName);
    const std::filesystem::path second = resolveName(o.secondName);
    if (!fileExists(first) || !fileExists(second)) return refuse(kTitleError, kImageFileMissing);
    ImageHeader a, b;
    if (!readInputHeader(first, a) || !readInputHeader(second, b)) return false;
    if (a.rows != b.rows || a.cols != b.cols)
        return refuse(kTitleError, "Rows and Columns do not match");
    std::filesystem::path output = resolveName(o.outputName);

    if (onAccepted) onAccepted();
    StatusForRun status("Running: Overlay");
    OverlaySummary summary;
    const bool written = withMemoryGuard([&] {
        LegacyGrid<float> one(a.rows, a.cols), two(a.rows, a.cols);
        if (!readLegacyImage(first, one, kRingValue, 1.0, a.rows, a.cols)) return false;
        if (!readLegacyImage(second, two, kRingValue, 1.0, a.rows, a.cols)) return false;
        LegacyGrid<float> result(a.rows, a.cols);
        summary = overlayImages(one, two, o.operation, result, hostRowProgress());
        one.release();
        two.release();
        return writeLegacyImageRounded(first, result, output, 1, a.rows, 1, a.cols,
                                       summary.minimum);
    });
    if (written && summary.nonFinite > 0)
        h.message(MessageIcon::Exclamation, kTitleWarning,
                  "The output holds " + std::to_string(summary.nonFinite) +
                      " cells that are not finite numbers (division by zero); the header's "
                      "minimum and maximum are those of the other cells.");
    return written;
}

}  // namespace kuv
