#include "analysis/run_subregion.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "analysis/crop_range.h"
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
        // The window's rows come straight from the data file: one read of
        // rows startRow..endRow, whole, after the reader's own check (a data
        // file of exactly the header's cells), then each row's window moved
        // to the front in turn. The cells are the file's bytes.
        if (!dataFileFits(input, in.rows, in.cols)) return showFileNotRead();
        const CropWindow& w = *window;
        const auto width = static_cast<std::size_t>(w.cols());
        const auto stride = static_cast<std::size_t>(in.cols);
        const auto rows = static_cast<std::size_t>(w.rows());
        // Not filled first: every cell is read.
        std::unique_ptr<float[]> cells(new float[stride * rows]);
        {
            const detail::FilePtr file = detail::openDataFile(dataPathOf(input), in.rows, in.cols);
            const auto offset = static_cast<off_t>(4LL * (w.startRow - 1) * in.cols);
            if (!file || ::fseeko(file.get(), offset, SEEK_SET) != 0 ||
                std::fread(cells.get(), sizeof(float), stride * rows, file.get()) !=
                    stride * rows) {
                detail::reportReadFailure();
                return false;
            }
        }
        // The minimum and maximum of every copied cell, taken from the
        // cells themselves (NaN passed over), so that cells beyond 9999999
        // give their own range. A window of NaN cells only gets 9999999 and
        // -9999999, as an empty block.
        CropRange range;
        for (std::size_t k = 0; k < rows; ++k) {
            float* to = cells.get() + k * width;
            std::memmove(to, cells.get() + k * stride + static_cast<std::size_t>(w.startCol - 1),
                         width * sizeof(float));
            range.add(to, width);
            h.progress(static_cast<float>(k + 1) / static_cast<float>(w.rows()));
        }
        float lo = 9999999.0f, hi = -9999999.0f;
        if (range.any()) {
            lo = range.min(cells.get(), width * rows);
            hi = range.max(cells.get(), width * rows);
        }
        const bool ok = detail::writeImagePair(
            output,
            [&](std::ostream& out) {
                out.write(reinterpret_cast<const char*>(cells.get()),
                          static_cast<std::streamsize>(width * rows * sizeof(float)));
            },
            [&] { return croppedHeaderText(in, w, lo, hi); });
        if (!ok) detail::reportWriteFailure(output);
        return ok;
    });
}

}  // namespace kuv
