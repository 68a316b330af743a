/*
 * Labels the connected regions of an image and writes the labels as a new image. labelRegions
 * fills a second grid and returns the region count, which outlives the grid and decides whether a
 * warning follows the write.
 */
#include "analysis/run_clump.h"

#include "host/host.h"
#include "raster/group_image.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

namespace {
// A single-precision number has 24 significant bits, so whole numbers are exact up to this one;
// 16,777,217 would be stored as 16,777,216.
constexpr std::int64_t kExactLabels = 16777216;  // 2^24
}

std::string clumpRegionWarning(std::int64_t regions) {
    if (regions <= kExactLabels) return {};
    return "The image has " + std::to_string(regions) +
           " regions; labels above 16,777,216 cannot all be told apart in the output image.";
}

bool clump(const std::filesystem::path& inputHeader, std::filesystem::path& outputHeader,
           bool diagonals) {
    Host& h = host();
    h.setStatus("Running: Clump (pre-processing)");
    return withMemoryGuard([&] {
        ImageHeader header{};
        BorderedGrid values;
        if (!readInputImage(inputHeader, header, values, kRingValue, 1.0)) return false;
        BorderedGrid labels = BorderedGrid::withRing(header.cols, header.rows);
        const std::int64_t regions = labelRegions(values, labels, diagonals, false, header.cols,
                                                  header.rows, "Running: Clump", hostStepHooks());
        // The labels are complete, so the input's memory is freed before the write.
        values.release();
        h.progress(1.0f);  // pass 3 ends below 1: hide the bar
        h.setStatusCaption("Running: Clump (writing file)");
        if (!writeImage({inputHeader, header}, std::move(labels), outputHeader, 1, header.rows, 1,
                        header.cols, "float"))
            return false;
        // The image is already in place here, so the warning does not turn the result into a
        // failure.
        const std::string warning = clumpRegionWarning(regions);
        if (!warning.empty()) h.message(MessageIcon::Exclamation, kTitleWarning, warning);
        return true;
    });
}

}  // namespace kuv
