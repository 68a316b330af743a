/*
 * Turns the dialog's three input images into a map of main channels. The checks go from empty
 * boxes through missing files to headers, and a failure there returns before onAccepted. In the
 * accepted run each grid feeds the next step: the DEM gives the D8 pointer, then streams, pointer
 * and areas together give the channel grid that is written.
 */
#include "hydrology/run_main_channel.h"

#include <filesystem>

#include "host/host.h"
#include "hydrology/main_channel.h"
#include "raster/d8_pointer.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

bool runMainChannel(MainChannelOptions& o, const std::function<void()>& onAccepted) {
    for (const std::string& box : o.txtInput)
        if (trimmed(box).empty())
            return refuse(kTitleErrorLowerHas, "It is necessary to enter an Input.");
    if (trimmed(o.txtOutput).empty())
        return refuse(kTitleErrorLowerHas, "It is necessary to enter an output name.");
    const std::filesystem::path streamPath = resolveName(trimmed(o.txtInput[0]));
    if (!fileExists(streamPath)) return refuse(kTitleError, kStreamFileMissing);
    const std::filesystem::path demPath = resolveName(trimmed(o.txtInput[1]));
    if (!fileExists(demPath)) {
        showDemMissing();
        return false;
    }
    const std::filesystem::path areaPath = resolveName(trimmed(o.txtInput[2]));
    if (!fileExists(areaPath)) return refuse(kTitleError, "Contributing area file does not exist.");
    ImageHeader header{}, demHeader{}, areaHeader{};
    if (!readInputHeader(streamPath, header) || !readInputHeader(demPath, demHeader) ||
        !readInputHeader(areaPath, areaHeader))
        return false;
    // The stream header is the reference: once the other two match it, it can stand in for theirs
    // when the DEM and area cells are read below.
    for (const ImageHeader* other : {&demHeader, &areaHeader})
        if (other->rows != header.rows || other->cols != header.cols)
            return refuse(kTitleError, kDimensionsDiffer);
    if (refuseCellSize(header)) return false;
    std::filesystem::path output = resolveName(trimmed(o.txtOutput));

    if (onAccepted) onAccepted();
    const StatusForRun status("Running: Find Main Channel (pre-processing)");
    return withMemoryGuard([&] {
        const int rows = header.rows, cols = header.cols;
        // The three images have the stream image's size.
        BorderedGrid streams;
        if (!readInputData(streamPath, header, streams, kRingValue, 1.0)) return false;
        PointerGrid pointer = PointerGrid::withRing(cols, rows);
        {
            // The block frees the elevations as soon as the pointer is built, so they do not take
            // up memory beside the area and channel grids.
            BorderedGrid dem;
            if (!readInputData(demPath, header, dem, kRingValue, 1.0)) return false;
            // Rows 0 to rows + 1 and columns 0 to cols + 1 take in the ring around the image; the
            // write at the end runs from 1 to rows and 1 to cols and leaves it out.
            calcD8Pointer(dem, demPath, pointer, 0, rows + 1, 0, cols + 1, header.gridRes,
                          hostProgress());
        }
        BorderedGrid area;
        if (!readInputData(areaPath, header, area, kRingValue, 1.0)) return false;
        BorderedGrid channel = BorderedGrid::withRing(cols, rows, 0.0f);
        basin::mainChannel(streams, pointer, area, channel, [](int pass, float fraction) {
            // A fraction of exactly 0 opens a pass: it changes the caption and returns, so only
            // other fractions reach updateProgress.
            if (fraction == 0.0f) {
                host().setStatusCaption("Running: Find Main Channel (Pass " + std::to_string(pass) +
                                        " of 2)");
                host().processEvents();
                return;
            }
            updateProgress(fraction);
        });
        return writeImage({streamPath, header}, std::move(channel), output, 1, rows, 1, cols,
                          "float");
    });
}

}  // namespace kuv
