/*
 * Turns a DEM into contour lines: elevations are flattened into steps, and the edges between steps
 * are followed and written as vector lines. runContours checks the typed entries, reads the image
 * into a grid, lets bandGrid overwrite that grid in place, then has traceContours walk it and hand
 * finished lines to a callback that converts and writes them. Banding has to come before tracing,
 * since the tracer must see the steps and not the original surface.
 */
#include "vector/run_contours.h"

#include <cmath>

#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_names.h"
#include "raster/message_texts.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

namespace {
constexpr const char* kNoIntervalInfo = "It is necessary to enter contour interval information.";
constexpr const char* kLowNotBelowHigh = "Lowest contour elevation must be less than the highest.";
// The title this check has always carried, spelling included.
constexpr const char* kIntervalNotPositive = "The contour interval must be greater than 0.";

void rowProgress(int row, int rows) {
    progressFraction = static_cast<float>(row) / static_cast<float>(rows);
    updateProgress(progressFraction);
}
}  // namespace

ContourBands contourBands(float interval, float lowest, float highest) {
    ContourBands b;
    b.lowest = lowest;
    b.interval = interval;
    // Flooring and then adding one band puts the top edge above the highest value even when that
    // value falls on a band edge: lowest 100, interval 10 and highest 135 give 3 + 1 = 4 bands and
    // a top of 140, while highest 140 gives 5 bands and a top of 150. The interval must be above
    // 0, which runContours checks first.
    b.count = std::floor(std::fabs(static_cast<double>(highest) - lowest) / interval) + 1.0;
    b.top = static_cast<double>(lowest) + static_cast<double>(interval) * b.count;
    return b;
}

void bandGrid(BorderedGrid& grid, const ContourBands& bands) {
    const int cols = grid.cols(), rows = grid.rows();
    const double lo = bands.lowest, i = bands.interval;
    for (int r = 1; r <= rows; ++r) {
        float* cells = grid.rowPtr(r);
        for (int c = 1; c <= cols; ++c) {
            const double z = cells[c];
            // With lowest 100 and interval 10, a cell of 127 becomes 100 + 10 * floor(2.7) = 120.
            // NaN fails both comparisons and stays as it is.
            if (lo <= z && z <= bands.top)
                cells[c] = static_cast<float>(lo + i * std::floor((z - lo) / i));
        }
        rowProgress(r, rows);
    }
}

ContourTraceResult traceContours(
    const BorderedGrid& grid, bool generalize,
    const std::function<void(float, std::vector<VectorVertex>&)>& lineDone) {
    ContourTraceResult result;
    const int cols = grid.cols(), rows = grid.rows();
    SideMarks marks(cols, rows);
    std::vector<VectorVertex> line;
    static constexpr CellSide kOrder[4] = {kSideEast, kSideSouth, kSideWest, kSideNorth};
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            for (CellSide side : kOrder) {
                // A side that an earlier line ran along must not start another, or the same
                // boundary would be written again from a different cell.
                if (marks.marked(c, r, side)) continue;
                if (!startsLine(grid, TraceRules::Contour, c, r, side)) continue;
                const float z = grid(c, r);
                // The range is widened before the length test, so the file's minimum or maximum
                // may come from a line that is then dropped as too short.
                if (z < result.minStarted) result.minStarted = z;
                if (z > result.maxStarted) result.maxStarted = z;
                traceLine(grid, TraceRules::Contour, marks, c, r, side, line);
                if (line.size() <= 5) continue;
                if (generalize) smoothOpenLine(line);
                thinLine(line);
                // The buffer is reused for the next line, so the callback may change it in place
                // but must be finished with it on return.
                lineDone(z, line);
            }
        }
        rowProgress(r, rows);
    }
    return result;
}

bool runContours(ContourOptions& o, const std::function<void()>& onAccepted) {
    Host& h = host();
    if (trimmed(o.demName).empty() || trimmed(o.outputName).empty())
        return refuse(kTitleErrorLowerHas, kNoDemOrOutputName);
    if (trimmed(o.intervalText).empty() || trimmed(o.lowestText).empty() ||
        trimmed(o.highestText).empty())
        return refuse(kTitleErrorLowerHas, kNoIntervalInfo);
    // The bands are formed in single precision: "inf" or 1e39 would make
    // every band boundary infinite.
    const auto interval = singleFromBox(o.intervalText, kTitleErrorLowerHas, kNoIntervalInfo);
    if (!interval) return false;
    const auto lowest = singleFromBox(o.lowestText, kTitleErrorLowerHas, kNoIntervalInfo);
    if (!lowest) return false;
    const auto highest = singleFromBox(o.highestText, kTitleErrorLowerHas, kNoIntervalInfo);
    if (!highest) return false;
    if (!(*highest > *lowest)) return refuse(kTitleOccured, kLowNotBelowHigh);
    if (!(*interval > 0.0f)) return refuse(kTitleError, kIntervalNotPositive);
    const std::filesystem::path input = resolveName(o.demName, ".dep");
    if (!fileExists(input)) return refuse(kTitleError, kImageMissing);
    const std::filesystem::path output = resolveName(o.outputName, ".vtr");
    if (!vectorFolderExists(output)) return false;

    // Runs after the last entry check, so a refused entry never triggers it.
    if (onAccepted) onAccepted();
    h.setStatus("Running: Derive Contours (pre-processing)");
    const bool written = withMemoryGuard([&] {
        ImageHeader header;
        BorderedGrid grid;
        if (!readInputImage(input, header, grid, kRingValue, 1.0)) return false;
        // The lines are placed by the cell size and the edges.
        if (refuseCellSize(header)) return false;
        h.setStatus("Running: Derive Contours (pass 1 of 2)");
        bandGrid(grid, contourBands(*interval, *lowest, *highest));
        return writeTracedVectorFile(output, header, [&](VectorFileWriter& writer) {
            h.setStatus("Running: Derive Contours (pass 2 of 2)");
            const CellToOffset offsets(header);
            const ContourTraceResult range =
                traceContours(grid, o.generalize, [&](float z, std::vector<VectorVertex>& line) {
                    offsets.convertContour(line);
                    writer.write(z, line.data(), line.size());
                });
            // All lines have been handed to the writer by now, so the grid's memory can go before
            // the file is completed.
            grid.release();
            return VectorValueRange{range.minStarted, range.maxStarted};
        });
    });
    h.clearStatus();
    return written;
}

}  // namespace kuv
