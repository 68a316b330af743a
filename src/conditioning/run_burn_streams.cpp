/*
 * Validates the dialog's text boxes, then lowers the DEM along a stream image and writes the
 * result. Names, file existence and numbers are settled before onAccepted is called; image sizes
 * and contents are checked afterwards, inside the guarded part. The gradient form first turns the
 * stream image into a distance grid and burns by distance, while the simple form works from the
 * stream image directly.
 */
#include "conditioning/run_burn_streams.h"

#include <functional>
#include <string>
#include "conditioning/stream_burning.h"
#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/message_texts.h"
#include "raster/ring_value.h"
#include "raster/run_calc_spread.h"
#include "raster/spread.h"
#include "raster/tool_input.h"

namespace kuv {

bool runBurnStreams(BurnStreamsOptions& o, const std::function<void()>& onAccepted) {
    if (trimmed(o.demName).empty() || trimmed(o.outputName).empty())
        return refuse(kTitleErrorLowerHas, kNoInputOrOutputName);
    if (trimmed(o.decrementText).empty())
        return refuse(kTitleErrorLowerHas,
                      "It is necessary to enter an elevation decrement value.");
    if (trimmed(o.streamsName).empty())
        return refuse(kTitleErrorLowerHas, "It is necessary to enter a stream image name.");
    if (o.gradient && trimmed(o.decayText).empty())
        return refuse(kTitleErrorLowerHas, "It is necessary to enter the decay coefficient.");
    const std::filesystem::path demHeader = resolveName(o.demName);
    if (!fileExists(demHeader)) return refuse(kTitleError, kDemMissing);
    const auto decrement = numberFromBox(o.decrementText, kTitleErrorLowerHas,
                                         "The elevation decrement must be a number.");
    if (!decrement) return false;
    const std::filesystem::path streamHeader = resolveName(o.streamsName);
    if (!fileExists(streamHeader)) return refuse(kTitleError, kStreamFileMissing);
    // Filled only in the gradient form; the dereference further down sits in a branch with the
    // same condition, so it never meets an empty value.
    std::optional<double> decay;
    if (o.gradient) {
        decay = numberFromBox(o.decayText, kTitleErrorLowerHas,
                              "The decay coefficient must be a number.");
        if (!decay) return false;
    }
    const float H = static_cast<float>(*decrement);
    std::filesystem::path output = resolveName(o.outputName);

    if (onAccepted) onAccepted();
    Host& h = host();
    h.setStatus("Running: Burn-in streams");
    const bool written = withMemoryGuard([&] {
        ImageHeader demInfo, streamInfo;
        BorderedGrid dem, streams;
        if (!readInputImage(demHeader, demInfo, dem, kRingValue, 1.0)) return false;
        // The header comes first, so a mismatch in size is found before the stream data are
        // loaded: 500 columns against 501 is enough to refuse.
        if (!readInputHeader(streamHeader, streamInfo)) return false;
        if (streamInfo.cols != demInfo.cols || streamInfo.rows != demInfo.rows)
            return refuse("An error Has Occurred", "Images do not have the same dimensions.");
        // Only the gradient form uses gridRes, so the simple form accepts a DEM without a cell
        // size.
        if (o.gradient && refuseCellSize(demInfo)) return false;
        if (!readInputData(streamHeader, streamInfo, streams, kRingValue, 1.0)) return false;
        if (o.gradient) {
            BorderedGrid distance = BorderedGrid::withRing(demInfo.cols, demInfo.rows);
            if (!calcSpread(distance, streams, streamHeader)) return false;
            // The distance grid replaces the stream image from here on, so its memory is given
            // back before burning.
            streams.release();
            burnStreamsGradient(dem, distance, demInfo.gridRes, H, static_cast<float>(*decay),
                                hostProgress());
        } else {
            burnStreamsSimple(dem, streams, H, hostProgress());
        }
        // Covers the simple form, where streams was still held.
        streams.release();
        return writeImage({demHeader, demInfo}, std::move(dem), output, 1, demInfo.rows, 1,
                          demInfo.cols, "float");
    });
    h.clearStatus();
    return written;
}

}  // namespace kuv
