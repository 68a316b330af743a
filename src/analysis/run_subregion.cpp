#include "analysis/run_subregion.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <vector>

#include "analysis/crop_window.h"
#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/image_pair_writer.h"
#include "raster/tool_input.h"

namespace kuv {

bool runSubregion(SubregionOptions& o, const std::function<void()>& onAccepted) {
    Host& h = host();
    if (trimmed(o.demName).empty() || trimmed(o.outputName).empty())
        return refuse(kTitleErrorLowerHas, kNoDemOrOutputName);
    const std::filesystem::path input = resolveName(o.demName);
    if (!fileExists(input) || !fileExists(dataPathOf(input))) {
        showDemMissing();
        return false;
    }
    const std::filesystem::path subregion = resolveName(o.subregionName);
    if (!fileExists(subregion)) return refuse(kTitleError, "Sub-region file does not exist.");
    ImageHeader in, sub;
    if (!readInputHeader(input, in) || !readInputHeader(subregion, sub)) return false;
    // Both grids must be grids before their edges are compared: an edge that
    // is NaN is inside and outside of nothing.
    if (refuseHeaderExtent(input, in) || refuseHeaderExtent(subregion, sub)) return false;
    if (!subregionInside(in, sub)) return refuse(kTitleError, "Sub-region outside image bounds.");
    const std::optional<CropWindow> window = cropWindow(in, sub);
    if (!window)
        return refuse(kTitleError, "The sub-region covers no whole cell of the input image.");
    const std::filesystem::path output = outputHeaderPath(resolveName(o.outputName));

    if (onAccepted) onAccepted();
    StatusForRun status("Running: Crop to Sub-region");
    return withMemoryGuard([&] {
        BorderedGrid grid;
        if (!readInputImage(input, in, grid, kBorder, 1.0)) return false;
        // The window's rows, copied in blocks; the minimum and maximum of
        // every copied cell, taken from the cells themselves (NaN passed
        // over), so that cells beyond 9999999 give their own range. A window
        // of NaN cells only gets 9999999 and -9999999, as an empty block.
        const CropWindow& w = *window;
        const auto width = static_cast<std::size_t>(w.cols());
        std::vector<float> cells(width * static_cast<std::size_t>(w.rows()));
        constexpr float kInf = std::numeric_limits<float>::infinity();
        float lo = kInf, hi = -kInf;
        bool any = false;
        for (int r = w.startRow; r <= w.endRow; ++r) {
            const float* from = grid.rowPtr(r) + w.startCol;
            float* to = cells.data() + static_cast<std::size_t>(r - w.startRow) * width;
            std::copy(from, from + width, to);
            for (std::size_t c = 0; c < width; ++c) {
                if (std::isnan(to[c])) continue;
                any = true;
                lo = to[c] < lo ? to[c] : lo;
                hi = to[c] > hi ? to[c] : hi;
            }
            h.progress(static_cast<float>(r - w.startRow + 1) / static_cast<float>(w.rows()));
        }
        if (!any) {
            lo = 9999999.0f;
            hi = -9999999.0f;
        }
        grid.release();
        const bool ok = detail::writeImagePair(
            output,
            [&](std::ostream& out) {
                out.write(reinterpret_cast<const char*>(cells.data()),
                          static_cast<std::streamsize>(cells.size() * sizeof(float)));
            },
            [&] { return croppedHeaderText(in, w, lo, hi); });
        if (!ok) detail::reportWriteFailure(output);
        return ok;
    });
}

}  // namespace kuv
