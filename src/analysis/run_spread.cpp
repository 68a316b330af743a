/*
 * Checks names and headers for a spread, then turns the source image into a start grid, settles it
 * in place and writes it out. runSpread makes the checks that need no cell data before onAccepted;
 * spreadDistance repeats the header checks and then reads the cells, so it does not rely on
 * runSpread having run first. One grid holds the source values, the start values and the finished
 * distances in turn, so reading, starting, settling and writing must keep that order.
 */
#include "analysis/run_spread.h"

#include <string>

#include "analysis/spread_distance.h"
#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/message_texts.h"
#include "raster/ring_value.h"
#include "raster/spread.h"
#include "raster/tool_input.h"

namespace kuv {

namespace {

// Returns false so that a caller can show the message and fail in one return statement.
bool showFrictionSizeDiffers() {
    host().message(MessageIcon::None, kTitleError, kFrictionSizeDiffers);
    return false;
}

// The headers of both images, read and compared; false after a message.
bool frictionFits(const std::filesystem::path& source, const std::filesystem::path& friction) {
    ImageHeader s{}, f{};
    if (!readInputHeader(source, s) || !readInputHeader(friction, f)) return false;
    // Only the counts are compared; the edges and cell sizes of the two headers may differ.
    if (s.cols != f.cols || s.rows != f.rows) return showFrictionSizeDiffers();
    return true;
}

}  // namespace

bool spreadDistance(const std::filesystem::path& sourceHeader, std::filesystem::path& outputHeader,
                    bool useFriction, const std::filesystem::path& frictionHeader) {
    const StatusForRun status("Running: Spread");
    return withMemoryGuard([&] {
        ImageHeader header{};
        BorderedGrid grid;
        if (!readInputImage(sourceHeader, header, grid, kRingValue, 1.0)) return false;
        // Every step of the spread is a cell size long.
        if (refuseCellSize(header)) return false;
        BorderedGrid friction;
        if (useFriction) {
            ImageHeader frictionInfo{};
            // The friction size is compared from the header alone, so an image of the wrong size
            // is refused before its cells are read.
            if (!readInputHeader(frictionHeader, frictionInfo)) return false;
            if (frictionInfo.cols != header.cols || frictionInfo.rows != header.rows)
                return showFrictionSizeDiffers();
            if (!readInputData(frictionHeader, frictionInfo, friction, kRingValue, 1.0))
                return false;
            if (!frictionIsUsable(friction)) return refuse(kTitleError, kFrictionRefused);
        }
        // The source values are lost here: cells of 0, 5 and -2 become 9999999, 0 and 0.
        makeSpreadStart(grid);

        const std::string caption =
            useFriction ? "Running: Spread with friction (Pass: " : "Running: Spread (Pass: ";
        SpreadHooks hooks;
        // The hook holds caption by reference, so caption must outlive settleSpread. Pass 3
        // without friction shows "Running: Spread (Pass: 3)".
        hooks.pass = [&caption](long long n) {
            host().setStatusCaption(caption + std::to_string(n) + ")");
        };
        hooks.progress = [](float fraction) { updateProgress(fraction); };
        settleSpread(grid, useFriction ? &friction : nullptr, header.gridRes, kSpreadCeiling, hooks,
                     kSpreadSweeps);
        // Friction is not needed for writing, so its memory is given back first. The ranges below
        // start at 1 and so leave out the ring.
        friction.release();
        return writeImage({sourceHeader, header}, std::move(grid), outputHeader, 1, header.rows, 1,
                          header.cols, "float");
    });
}

bool runSpread(SpreadOptions& o, const std::function<void()>& onAccepted) {
    if (trimmed(o.txtDEM).empty() || trimmed(o.txtOutput).empty())
        return refuse(kTitleErrorLowerHas, kNoInputOrOutputName);
    const std::filesystem::path source = resolveName(o.txtDEM);
    if (!fileExists(source)) {
        showDemMissing();
        return false;
    }
    std::filesystem::path friction;
    // With optIso set, the friction path stays empty; spreadDistance is then called with
    // useFriction false and does not open it.
    if (!o.optIso) {
        if (trimmed(o.txtFriction).empty()) return refuse(kTitleErrorLowerHas, kNoFrictionName);
        friction = resolveName(o.txtFriction);
        if (!fileExists(friction)) return refuse(kTitleError, kFrictionMissing);
    }
    std::filesystem::path output = resolveName(o.txtOutput);
    ImageHeader header{};
    if (!readInputHeader(source, header) || refuseCellSize(header)) return false;
    if (!o.optIso && !frictionFits(source, friction)) return false;

    if (onAccepted) onAccepted();
    const bool written = spreadDistance(source, output, !o.optIso, friction);
    if (!written)
        host().message(MessageIcon::None, "",
                       "An error has occurred during the 'Spread' operation.");
    return written;
}

}  // namespace kuv
