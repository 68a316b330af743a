#include "analysis/run_resample.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "analysis/regrid_strips.h"
#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/image_pair_writer.h"
#include "raster/ring_value.h"
#include "raster/strip_reader.h"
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
        BorderedGrid src;
        if (!readCheckedInputImage(source, s, src, kRingValue, 1.0)) return false;
        // The destination is read as the reader reads an image (its header
        // again, then a data file of exactly its cells), but its cells are
        // taken from the file only where the result keeps them, strip by
        // strip as the rows are written: it is never held whole.
        if (!readInputHeaderAgain(destination, d)) return false;
        detail::StripReader file({dataPathOf(destination)}, d.rows, d.cols);
        if (!file.open()) {
            detail::reportReadFailure();
            return false;
        }
        const ResampleRows cells(src, s, d, o.method);
        // The runs of the columns whose centres lie outside the source: in a
        // row inside, only their cells come from the file.
        std::vector<detail::ColumnRun> keptColumns;
        for (int j = 0; j < d.cols; ++j) {
            if (cells.columnInside(j)) continue;
            if (!keptColumns.empty() && keptColumns.back().end == j)
                ++keptColumns.back().end;
            else
                keptColumns.push_back({j, j + 1});
        }

        // Each strip's rows are made on the threads (every cell from the file
        // or from the source, none twice), then written in order; progress
        // follows each strip.
        const auto cols = static_cast<std::size_t>(d.cols);
        const int stripRows = std::min(regridStripRows(d.cols), std::max(d.rows, 1));
        std::unique_ptr<float[]> strip(new float[static_cast<std::size_t>(stripRows) * cols]);
        int stripFirst = 0, stripEnd = 0;
        bool readFailed = false;
        file.place([&](long long i, std::size_t) {
                return strip.get() + static_cast<std::size_t>(i - stripFirst) * cols;
            })
            .runs([&](long long i) {
                return cells.rowInside(static_cast<int>(i)) ? &keptColumns : nullptr;
            });
        const auto makeStrip = [&](int first) {
            stripFirst = first;
            stripEnd = std::min(d.rows, first + stripRows);
            if (!file.read(first, stripEnd, [&](long long i, float* const* row) {
                    cells.fillRow(static_cast<int>(i), row[0]);
                }))
                return false;
            h.progress(static_cast<float>(stripEnd) / static_cast<float>(d.rows));
            return true;
        };
        const HeaderTemplate templ(destination, d);
        const bool ok =
            writeImageRows(templ, destination, d.rows, d.cols, [&](int r) -> const float* {
                if (r >= stripEnd && !makeStrip(r)) {
                    readFailed = true;
                    return nullptr;
                }
                return strip.get() + static_cast<std::size_t>(r - stripFirst) * cols;
            });
        if (readFailed) detail::reportReadFailure();
        return ok;
    });
}

}  // namespace kuv
