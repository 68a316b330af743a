#include "analysis/run_resample.h"

#include <filesystem>

#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

bool runResample(ResampleOptions& o, const std::function<void()>& onAccepted) {
    Host& h = host();
    o.emptiedBox = 0;
    if (trimmed(o.sourceName).empty() || trimmed(o.destinationName).empty())
        return refuse(kTitleError, "Image name not specified.");
    const std::filesystem::path source = resolveName(o.sourceName);
    if (!fileExists(source)) {
        o.emptiedBox = 1;
        return refuse(kTitleError, kFileMissing);
    }
    std::filesystem::path destination = resolveName(o.destinationName);
    if (!fileExists(destination)) {
        o.emptiedBox = 2;
        return refuse(kTitleError, kFileMissing);
    }
    ImageHeader s, d;
    if (!readInputHeader(source, s) || !readInputHeader(destination, d)) return false;
    if (refuseCellSize(s) || refuseHeaderExtent(source, s) || refuseHeaderExtent(destination, d))
        return false;

    if (onAccepted) onAccepted();
    StatusForRun status("Running: Resample");
    return withMemoryGuard([&] {
        BorderedGrid src, dst;
        if (!readInputImage(source, s, src, kRingValue, 1.0)) return false;
        if (!readInputImage(destination, d, dst, kRingValue, 1.0)) return false;
        resampleGrid(src, s, dst, d, o.method, [&h](int column, int columns) {
            h.progress(static_cast<float>(column) / static_cast<float>(columns));
        });
        src.release();
        const std::filesystem::path templateHeader = destination;
        return writeImage(templateHeader, std::move(dst), destination, 1, d.rows, 1, d.cols);
    });
}

}  // namespace kuv
