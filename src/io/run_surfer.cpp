/*
 * Converts a text grid of nodes into an image of cells. One LineReader takes the DSAA line and
 * four lines of number pairs, then goes on to the values, so the header must be used up before
 * readGridValues runs. The extent is checked twice, as given and as widened to the cell edges,
 * before any values are read.
 */
#include "io/run_surfer.h"

#include <string>
#include <vector>

#include "io/io_files.h"
#include "io/surfer_format.h"
#include "io/value_scan.h"
#include "raster/line_reader.h"
#include "raster/number_text.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;
using namespace io;

bool importSurferGrid(const fs::path& grdFile, const fs::path& outputHeader) {
    if (!inputExists(grdFile)) return false;
    LineReader reader(grdFile);
    if (!reader.isOpen()) return showInputMissing();
    std::string line;
    if (!reader.next(line) || trimBlanks(line) != "DSAA")
        return refuse(kTitleError, grdFile.string() +
                                       " is not a Surfer ASCII grid (its first line is not DSAA).");
    double header[8] = {};
    // The pairs are the node counts, the x limits and the y limits; the fourth only has to parse.
    // A line that cannot be read is reported as the one after the last line read, a malformed one
    // under its own number.
    for (int k = 0; k < 4; ++k) {
        if (!reader.next(line)) return showLineNotRead(reader.lineNumber() + 1, grdFile);
        if (!readTwoNumbers(line, header[2 * k], header[2 * k + 1]))
            return showLineNotRead(reader.lineNumber(), grdFile);
    }
    const double nx = header[0], ny = header[1];
    // The node limits and counts as given, then the extent half a node
    // spacing beyond them.
    const ExtentValues nodes{header[5], header[4], header[3], header[2], nx, ny};
    // surferExtent divides by the count less one, so a single node in a direction would give a
    // division by zero.
    if (nx < 2 || ny < 2)
        return refuse(kTitleError, "A Surfer grid needs at least two nodes in each direction.");
    if (!acceptExtent(grdFile, nodes, {"ymax", "ymin", "xmax", "xmin", "nx", "ny"})) return false;
    const auto cols = static_cast<long long>(nx);
    const auto rows = static_cast<long long>(ny);
    const ImportExtent extent = surferExtent(static_cast<int>(cols), static_cast<int>(rows),
                                             header[2], header[3], header[4], header[5]);
    if (!acceptExtent(
            grdFile, {extent.north, extent.south, extent.east, extent.west, nx, ny},
            {"ymax + dy / 2", "ymin - dy / 2", "xmax + dx / 2", "xmin - dx / 2", "nx", "ny"}))
        return false;
    return withMemoryGuard([&] {
        std::vector<float> cells;
        if (!readGridValues(reader, nullptr, grdFile, cols, rows, cells)) return false;
        // This works in place on the whole block, so it must follow the complete read and precede
        // the write.
        reverseRows(cells.data(), static_cast<int>(cols), static_cast<int>(rows));
        return writeImportedImage(outputHeader, cells, HeaderForm::Tab, extent);
    });
}

}  // namespace kuv
