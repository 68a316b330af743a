#include "analysis/run_fuzzy_combination.h"

#include <filesystem>
#include <utility>
#include <vector>

#include "analysis/fuzzy_combination.h"
#include "analysis/transforms_run_support.h"
#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/ring_value.h"
#include "raster/run_outputs.h"
#include "raster/tool_input.h"

namespace kuv {

bool runFuzzyCombination(FuzzyCombinationOptions& o, const std::function<void()>& onAccepted) {
    Host& h = host();
    if (trimmed(o.prefix).empty())
        return refuse(kTitleErrorLowerHas, "It is necessary to enter a prefix.");
    const int n = o.count < 2 ? 2 : o.count;

    // Every header of the group is looked at before anything is read.
    std::vector<std::filesystem::path> images;
    ImageHeader first;
    for (int k = 1; k <= n; ++k) {
        images.push_back(resolveName(o.prefix + std::to_string(k)));
        const std::filesystem::path& path = images.back();
        if (!fileExists(path))
            return refuse(kTitleError, "Image " + path.string() + "does not exist.");
        ImageHeader header;
        if (!readInputHeader(path, header)) return false;
        if (k == 1) {
            first = header;
        } else if (header.rows != first.rows || header.cols != first.cols) {
            return refuse(kTitleError, "Images must have the same number of rows and columns.");
        }
    }
    std::filesystem::path highestName = resolveName(o.prefix + " highest fuzzy value");
    std::filesystem::path assignedName = resolveName(o.prefix + " assigned value");

    if (onAccepted) onAccepted();
    StatusForRun status("Running: Fuzzy Combination");
    return withMemoryGuard([&] {
        BorderedGrid highest, assigned;
        const auto progress = hostRowProgress();
        ImageHeader last;  // the last image's header, read with its data
        for (int k = 1; k <= n; ++k) {
            h.setStatus("Running: Fuzzy Combination (Pass " + std::to_string(k) + " of " +
                        std::to_string(n) + ")");
            h.processEvents();
            ImageHeader header;
            BorderedGrid image;
            if (!readInputImage(images[k - 1], header, image, kRingValue, 1.0)) return false;
            // The header may have changed since it was looked at.
            if (header.rows != first.rows || header.cols != first.cols)
                return refuse(kTitleError, "Images must have the same number of rows and columns.");
            if (k == 1) {
                // Made once the first image's data file has been found to
                // hold the cells its header gives.
                highest.allocate(1, first.cols, 1, first.rows);
                assigned.allocate(1, first.cols, 1, first.rows);
            }
            combineFuzzyImage(image, k, highest, assigned, progress);
            last = std::move(header);
        }
        const HeaderTemplate templ(images.back(), last);
        // Both images or neither: a failed second write puts back the first.
        RunOutputs outputs;
        if (!writeImageWhole(templ, highest, highestName, 1, first.rows, 1, first.cols) ||
            !writeImageWhole(templ, assigned, assignedName, 1, first.rows, 1, first.cols))
            return false;
        outputs.keep();
        return true;
    });
}

}  // namespace kuv
