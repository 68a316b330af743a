/*
 * Writes one vector point for each image cell that differs from a background value. runPoints
 * checks the entries, loads the image and opens the writer; writeImagePoints then walks the grid
 * and sends the points straight to that writer, so no list of points is held in memory. The output
 * counts as written once the writer's finish succeeds.
 */
#include "vector/run_points.h"

#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/grid.h"
#include "raster/image_names.h"
#include "raster/message_texts.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

namespace {
constexpr const char* kStatus = "Running: Convert to Vector Points";
}  // namespace

void writeImagePoints(const ImageHeader& header, const BorderedGrid& grid, float background,
                      VectorFileWriter& writer) {
    // The edges are put in order first, so an image whose east and west, or south and north, are
    // swapped still gets positive widths and offsets.
    const double minX = header.east < header.west ? header.east : header.west;
    const double maxX = header.east < header.west ? header.west : header.east;
    const double minY = header.south < header.north ? header.south : header.north;
    const double maxY = header.south < header.north ? header.north : header.south;
    const int cols = header.cols, rows = header.rows;
    const double width = maxX - minX, height = maxY - minY;
    // Half a cell along each axis, so that points lie at the true centre
    // also where cells are not square.
    const double halfCellX = 0.5 * (width / cols);
    const double halfCellY = 0.5 * (height / rows);
    for (int row = 1; row <= rows; ++row) {
        const float* cells = grid.rowPtr(row);
        // Row 1 is the northmost: with 4 rows over a height of 40, its centre lies at 0.75 * 40 +
        // 5 = 35 above the south edge, and row 4's at 0 + 5 = 5. The cast keeps row / rows from
        // being an integer division.
        const double Y = minY + (1.0 - static_cast<double>(row) / rows) * height + halfCellY;
        const float y = static_cast<float>(Y - minY);
        for (int col = 1; col <= cols; ++col) {
            const float v = cells[col];
            if (v == background) continue;
            const double X = minX + col * width / cols - halfCellX;
            // Vertices are offsets from the lower left corner. The subtraction is done in double
            // before narrowing, so large map coordinates don't use up the digits of a float.
            writer.writePoint(v, static_cast<float>(X - minX), y);
        }
        progressFraction = static_cast<float>(row) / static_cast<float>(rows);
        updateProgress(progressFraction);
    }
}

bool runPoints(PointsOptions& options, const std::function<void()>& onAccepted) {
    Host& h = host();
    if (trimmed(options.demName).empty() || trimmed(options.outputName).empty())
        return refuse(kTitleErrorLowerHas, kNoDemOrOutputName);
    const std::filesystem::path input = resolveName(options.demName, ".dep");
    if (!fileExists(input)) {
        showDemMissing();
        return false;
    }
    const std::filesystem::path output = resolveName(options.outputName, ".vtr");
    // The background is compared with the single-precision cells.
    const auto background = singleFromBox(options.backgroundText, kTitleError, kInvalidBackground);
    if (!background) return false;

    if (onAccepted) onAccepted();
    h.setStatus(kStatus);
    const bool written = withMemoryGuard([&] {
        ImageHeader header;
        BorderedGrid grid;
        if (!readInputImage(input, header, grid, kRingValue, 1.0)) return false;
        // No value has been seen yet, so the range starts empty, with its minimum above its
        // maximum.
        VectorFileHeader vh{kRingValue,   -kRingValue, header.north,
                            header.south, header.east, header.west};
        VectorFileWriter writer(output, vh);
        writeImagePoints(header, grid, *background, writer);
        progressFraction = 1.0f;
        updateProgress(progressFraction);
        if (!writer.finish()) return showVectorFileNotWritten(output);
        return true;
    });
    h.clearStatus();
    return written;
}

}  // namespace kuv
