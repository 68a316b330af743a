/*
 * Combines two images of equal size cell by cell and writes the result a strip at a time. The
 * entry checks can end the run before onAccepted. After them, the callbacks given to
 * writeLegacyRowsRounded share the work: one fills the output rows, one adds up the figures of
 * finished rows, and one supplies the minimum. The summary is declared outside the guarded part,
 * so the closing warning can still read it.
 */
#include "analysis/run_overlay.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <vector>

#include "analysis/regrid_strips.h"
#include "analysis/transforms_run_support.h"
#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/image_pair_writer.h"
#include "raster/legacy_image_io.h"
#include "raster/ring_value.h"
#include "raster/strip_reader.h"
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
        // The output is made a strip of rows at a time from the two data
        // files (the rows read on the strip's thread) straight
        // into the writer's strip, so no image is held whole; the rows'
        // figures are combined in row order as they are written.
        const detail::StripReader files({dataPathOf(first), dataPathOf(second)}, a.rows, a.cols);
        if (!files.open()) {
            detail::reportReadFailure();
            return false;
        }
        // A negative count cast to size_t would become a huge size, so both counts are held at 0
        // or more first.
        const auto n = static_cast<std::size_t>(std::max(a.cols, 0));
        std::vector<OverlayRow> rowFigures(static_cast<std::size_t>(std::max(a.rows, 0)));
        // Atomic because rows may be made on several threads. It tells a failed read from a failed
        // write, as both end in a false result.
        std::atomic<bool> readFailed{false};
        int reported = 0;
        const auto progress = hostRowProgress();
        const bool ok = writeLegacyRowsRounded(
            {first, a}, output, a.rows, a.cols, regridStripRows(a.cols),
            [&](int from, int to, float* out) {
                // r is a row of the whole image, while out points at row `from`: with from = 200
                // and n = 50, row 203 starts at out + 150. Each row has its own slot in
                // rowFigures, so strips on different rows share no slot.
                if (files.readHere(from, to, [&](long long r, float* const* rows) {
                        rowFigures[static_cast<std::size_t>(r)] =
                            overlayRow(rows[0], rows[1], o.operation,
                                       out + static_cast<std::size_t>(r - from) * n, n);
                    }))
                    return true;
                readFailed.store(true);
                return false;
            },
            [&](int end) {
                // reported is the next row to add, so a call with end = 128 after one with end =
                // 64 adds rows 64 to 127.
                for (; reported < end; ++reported) {
                    addOverlayRow(summary, rowFigures[static_cast<std::size_t>(reported)]);
                    progress(reported + 1, a.rows);
                }
            },
            [&] { return summary.minimum; });
        // A file that could not be read to its end stopped the write.
        if (readFailed.load()) detail::reportReadFailure();
        return ok;
    });
    // The output is already in place here, so the warning does not change the result.
    if (written && summary.nonFinite > 0)
        h.message(MessageIcon::Exclamation, kTitleWarning,
                  "The output holds " + std::to_string(summary.nonFinite) +
                      " cells that are not finite numbers (division by zero); the header's "
                      "minimum and maximum are those of the other cells.");
    return written;
}

}  // namespace kuv
