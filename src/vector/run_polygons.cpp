/*
 * Outlines the regions of equal value in an image as closed rings and writes them to a vector
 * file. runPolygons checks the entries and loads the grid; tracePolygons scans it and passes each
 * ring to a callback that converts the vertices in place and writes them. The marks shared with
 * the tracer keep a boundary from being followed twice.
 */
#include "vector/run_polygons.h"

#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_names.h"
#include "raster/message_texts.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"
#include "vector/vector_file.h"

namespace kuv {

PolygonTraceResult tracePolygons(
    const BorderedGrid& grid, float background, bool generalize,
    const std::function<void(float, std::vector<VectorVertex>&)>& ringDone) {
    PolygonTraceResult result;
    const int cols = grid.cols(), rows = grid.rows();
    SideMarks marks(cols, rows);
    std::vector<VectorVertex> ring;
    static constexpr CellSide kOrder[4] = {kSideEast, kSideSouth, kSideWest, kSideNorth};
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            const float z = grid(c, r);
            if (z == background) continue;
            // One cell can border several rings, so all four sides are tried. In a 3 by 3 region
            // with a hole in the middle, the top left cell starts the outer ring from its west
            // side; the top middle cell then finds its north side marked but starts the hole's
            // ring from its south side.
            for (CellSide side : kOrder) {
                if (marks.marked(c, r, side)) continue;
                if (!startsLine(grid, TraceRules::Region, c, r, side)) continue;
                if (z < result.minValue) result.minValue = z;
                if (z > result.maxValue) result.maxValue = z;
                traceLine(grid, TraceRules::Region, marks, c, r, side, ring);
                if (generalize) smoothClosedRing(ring);
                // Rings of four vertices or fewer skip the thinning but still go out: unlike short
                // contours, no ring is dropped here.
                if (ring.size() > 4) thinLine(ring);
                ringDone(z, ring);
            }
        }
        progressFraction = static_cast<float>(r) / static_cast<float>(rows);
        updateProgress(progressFraction);
    }
    return result;
}

bool runPolygons(PolygonOptions& o, const std::function<void()>& onAccepted) {
    Host& h = host();
    if (trimmed(o.demName).empty() || trimmed(o.outputName).empty())
        return refuse(kTitleErrorLowerHas, kNoDemOrOutputName);
    const std::filesystem::path input = resolveName(o.demName, ".dep");
    if (!fileExists(input)) {
        showDemMissing();
        return false;
    }
    const std::filesystem::path output = resolveName(o.outputName, ".vtr");
    // The background is compared with the single-precision cells.
    const auto background = singleFromBox(o.backgroundText, kTitleError, kInvalidBackground);
    if (!background) return false;
    if (!vectorFolderExists(output)) return false;

    // The entries have passed by now; reading or writing may still fail after this call.
    if (onAccepted) onAccepted();
    h.setStatus("Running: Convert to Vector Polygon (pre-processing)");
    const bool written = withMemoryGuard([&] {
        ImageHeader header;
        BorderedGrid grid;
        if (!readInputImage(input, header, grid, kRingValue, 1.0)) return false;
        return writeTracedVectorFile(output, header, [&](VectorFileWriter& writer) {
            h.setStatus("Running: Convert to Vector Polygon");
            const CellToOffset offsets(header);
            const PolygonTraceResult range = tracePolygons(
                grid, *background, o.generalize, [&](float z, std::vector<VectorVertex>& ring) {
                    offsets.convertPolygon(ring);
                    writer.write(z, ring.data(), ring.size());
                });
            grid.release();
            // An image with nothing but background starts no ring, and the range then stays
            // inverted, with its minimum above its maximum.
            return VectorValueRange{range.minValue, range.maxValue};
        });
    });
    h.clearStatus();
    return written;
}

}  // namespace kuv
