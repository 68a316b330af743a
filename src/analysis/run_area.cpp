/*
 * Measures how much area each class of an image covers and delivers it either as an image or as a
 * text report. The classes are found once by classAreas, and both forms of output are made from
 * that one result. Names and files are checked first, so onAccepted runs only when the header has
 * been read and the data file exists.
 */
#include "analysis/run_area.h"

#include <filesystem>

#include "analysis/class_areas.h"
#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

bool runArea(AreaOptions& o, const std::function<void()>& onAccepted) {
    if (o.optImage && (trimmed(o.txtDEM).empty() || trimmed(o.txtOutput).empty()))
        return refuse(kTitleErrorLowerHas, "It is necessary to enter an image or output name.");
    if (!o.optImage && trimmed(o.txtDEM).empty())
        return refuse(kTitleErrorLowerHas, "It is necessary to enter a image or output name.");
    const std::filesystem::path input = resolveName(o.txtDEM);
    if (!fileExists(input)) {
        showDemMissing();
        return false;
    }
    std::filesystem::path output;
    // For a report the path stays empty, since the text branch returns before anything uses it.
    if (o.optImage) output = resolveName(o.txtOutput);
    ImageHeader header{};
    if (!readInputHeader(input, header)) return false;
    if (!fileExists(dataPathOf(input))) return refuse(kTitleError, kImageFileMissing);

    if (onAccepted) onAccepted();
    const StatusForRun status("Running: Area");
    return withMemoryGuard([&] {
        BorderedGrid image;
        if (!readCheckedInputImage(input, header, image, kRingValue, 1.0)) return false;
        const auto progress = [](float f) { updateProgress(f); };
        const ClassAreas areas = classAreas(image, progress);
        // The report needs only the class table, so this branch ends before an output grid is
        // allocated.
        if (!o.optImage) {
            host().showReport("",
                              classAreaReport(areas, input.string(), o.optMeters, header.gridRes));
            return true;
        }
        BorderedGrid out(1, header.cols, 1, header.rows);
        // The image is read a second time here to look up each cell's class, so it can be released
        // only after this call.
        classAreaImage(image, areas, o.optMeters, header.gridRes, out, progress);
        image.release();
        return writeImageWhole({input, header}, out, output, 1, header.rows, 1, header.cols,
                               "float");
    });
}

}  // namespace kuv
