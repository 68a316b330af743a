/*
 * Moves images to and from ArcView grids, kept either as a text header with a raw float file or as
 * one ASCII file. Both imports share a header reader that turns the keys into an extent and has it
 * checked before any cell is read. The binary import then streams blocks of rows, while the ASCII
 * import collects the whole grid in memory. Both exports first demand square cells, since the
 * format has a single cell size. The header reader also hands back the line it stopped at, which
 * the ASCII import must pass on or lose its first data row.
 */
#include "io/run_arcview.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "io/arcview_format.h"
#include "io/binary_cells.h"
#include "io/io_files.h"
#include "io/row_text.h"
#include "io/value_scan.h"
#include "raster/file_tests.h"
#include "raster/input_file.h"
#include "raster/line_reader.h"
#include "raster/number_text.h"
#include "raster/strip_reader.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;
using namespace io;

namespace {

// The cell size of an image to export; refused (false) for cells that are
// not square.
bool exportCellSize(const ImageHeader& header, double& cellSize) {
    double ew = 0, ns = 0;
    const std::optional<double> size = squareCellSize(header, ew, ns);
    if (!size)
        return refuse(kTitleError, "ArcView grids have square cells; the cells of this image are " +
                                       formatDouble(ew) + " wide and " + formatDouble(ns) +
                                       " high.");
    cellSize = *size;
    return true;
}

// The data file of a float grid's header: the .flt of the same name.
fs::path fltPathOf(const fs::path& hdrFile) {
    const std::string s = hdrFile.string();
    // Cuts the last three characters and keeps the dot: "dem.hdr" becomes "dem." and then
    // "dem.flt". The length test keeps the subtraction from wrapping round on a shorter path.
    return fs::path(s.substr(0, s.size() >= 3 ? s.size() - 3 : 0) + "flt");
}

// What the float-grid import expects, after the reason a header was refused.
bool refuseFloatGridHeader(const fs::path& hdrFile, const std::string& reason) {
    return refuse(kTitleError,
                  hdrFile.string() + " is not the header of a float grid (" + reason +
                      "): the import reads the keys ncols, nrows, xllcorner or xllcenter, "
                      "yllcorner or yllcenter, cellsize and byteorder (lsbfirst or msbfirst), "
                      "with the cells in " +
                      fltPathOf(hdrFile).string() + ".");
}

// Reads the header lines of an ArcView grid. A header line is one of the
// format's keys; in an ASCII grid the first line of another word begins the
// data (left in `line`, `haveLine` set), so a data row may begin with "nan".
// The binary header passes over lines of other keys.
bool readArcViewHeader(LineReader& reader, const fs::path& file, bool binary, ArcViewHeader& h,
                       std::string& line, bool& haveLine, ImportExtent& extent) {
    // Cleared first, so a file that ends within its header leaves the caller no data line.
    haveLine = false;
    while (reader.next(line)) {
        if (trimBlanks(line).empty()) continue;
        const ArcViewLine kind = readArcViewHeaderLine(line, h, binary);
        if (kind == ArcViewLine::Bad) {
            if (binary)
                return refuseFloatGridHeader(
                    file, "line " + std::to_string(reader.lineNumber()) + " cannot be read");
            return showLineNotRead(reader.lineNumber(), file);
        }
        if (kind == ArcViewLine::Other && !binary) {
            haveLine = true;
            break;
        }
    }
    // The loop ends alike at the end of the file and at a failed read; testing here keeps a read
    // error from being reported as a missing key.
    if (reader.failed()) return showFileNotRead();
    // The optional values are dereferenced below without another test, so a header that lacks one
    // has to stop here.
    if (const char* key = missingArcViewKey(h)) {
        if (binary) return refuseFloatGridHeader(file, std::string("it gives no ") + key);
        return showHeaderGivesNo(file, key);
    }
    // The corner and the cell size as given, then the extent they imply.
    const char* xKey = h.xllCenter ? "xllcenter" : "xllcorner";
    const char* yKey = h.yllCenter ? "yllcenter" : "yllcorner";
    const double cs = *h.cellsize;
    const std::string start = headerOfFileText(file);
    // The corner is tested as given, before the cell size enters into it, so the message can name
    // the very key the file used. The zeros and ones only fill the fields that this fault does not
    // concern.
    if (!std::isfinite(*h.xll))
        return refuse(kTitleError,
                      start + extentFaultText(ExtentFault::WestNotFinite, {0, 0, 0, *h.xll, 1, 1},
                                              {"", "", "", xKey, "", ""}));
    if (!std::isfinite(*h.yll))
        return refuse(kTitleError,
                      start + extentFaultText(ExtentFault::SouthNotFinite, {0, *h.yll, 0, 0, 1, 1},
                                              {"", yKey, "", "", "", ""}));
    // Tested before the edges are derived, since a bad cell size would otherwise show up as a
    // fault of an edge the file never states.
    if (!usableCellSize(cs)) return refuse(kTitleError, start + cellSizeFaultText("cellsize", cs));
    ExtentValues implied;
    implied.cols = *h.ncols;
    implied.rows = *h.nrows;
    // A centre key gives the middle of the lower left cell, so half a cell comes off: xllcenter
    // 105 with cellsize 10 puts west at 100.
    implied.west = h.xllCenter ? *h.xll - cs / 2 : *h.xll;
    implied.south = h.yllCenter ? *h.yll - cs / 2 : *h.yll;
    // North and east follow from the corner and the counts: south 200 with 30 rows of cellsize 10
    // gives north 500.
    implied.north = implied.south + cs * implied.rows;
    implied.east = implied.west + implied.cols * cs;
    const std::string y(yKey), x(xKey);
    // The labels for north and east spell out the sums, such as "yllcorner + nrows * cellsize",
    // because the file has no key for those edges.
    if (!acceptExtent(
            file, implied,
            {y + " + nrows * cellsize", y, x + " + ncols * cellsize", x, "ncols", "nrows"}))
        return false;
    // Filled only after every check, so a refused header leaves the caller's extent as it was.
    extent.cols = static_cast<int>(implied.cols);
    extent.rows = static_cast<int>(implied.rows);
    extent.west = implied.west;
    extent.south = implied.south;
    extent.north = implied.north;
    extent.east = implied.east;
    return true;
}

}  // namespace

bool exportArcViewBinary(const fs::path& inputHeader, const fs::path& outputBase) {
    if (!inputExists(inputHeader)) return false;
    ImageHeader header;
    if (!readInputHeader(inputHeader, header)) return false;
    double cellSize = 0;
    if (!exportCellSize(header, cellSize)) return false;
    FilePtr in = detail::openDataFile(dataPathOf(inputHeader), header.rows, header.cols);
    if (!in) return showFileNotRead();
    TextFileOut hdr(fs::path(outputBase.string() + ".hdr"));
    hdr.buffer() = arcViewHeaderText(header, cellSize, true);
    const fs::path fltPath(outputBase.string() + ".flt");
    AtomicFile flt(fltPath);
    // Four bytes a cell, widened before multiplying: 30,000 by 30,000 cells take 3,600,000,000
    // bytes, more than a 32-bit int holds.
    const unsigned long long bytes = 4ull * static_cast<unsigned long long>(header.rows) *
                                     static_cast<unsigned long long>(header.cols);
    // An output that is already bad skips the copy and is left to finish() below, so it is
    // reported as a failed write and not as an unread input.
    if (flt.good() && !copyFileBytes(in.get(), flt.stream(), bytes)) return showFileNotRead();
    rowProgress(1, 1);
    // Both files are finished before either gets its final name, so a write that fails on one does
    // not put the other in place alone.
    if (!hdr.finish()) return false;
    if (!flt.finish()) return showWriteFailed(fltPath);
    if (!hdr.rename()) return false;
    if (!flt.commit()) return showWriteFailed(fltPath);
    return true;
}

bool exportArcViewASCII(const fs::path& inputHeader, const fs::path& outputFile) {
    double cellSize = 0;
    // cellSize passes between two of the callbacks: the check sets it and the header text reads
    // it, so the check has to run first.
    return exportTextRows(
        inputHeader, outputFile, [&](const ImageHeader& h) { return exportCellSize(h, cellSize); },
        [&](const ImageHeader& h) { return arcViewHeaderText(h, cellSize, false); },
        [](std::string& out, const ImageHeader& h, int, const float* row) {
            // A cell that holds no number leaves as the declared NODATA_value.
            appendValuesSeparated(out, row, h.cols, ' ', kArcViewNoData);
            out += "\r\n";
        });
}

bool importArcViewBinary(const fs::path& hdrFile, const fs::path& outputHeader) {
    if (!inputExists(hdrFile)) return false;
    LineReader reader(hdrFile);
    if (!reader.isOpen()) return showInputMissing();
    ArcViewHeader h;
    std::string line;
    bool haveLine = false;
    ImportExtent extent;
    if (!readArcViewHeader(reader, hdrFile, true, h, line, haveLine, extent)) return false;

    const std::string s = hdrFile.string();
    const fs::path flt = fltPathOf(hdrFile);
    // For "dem.hdr" the cells are looked for in "dem.flt" and then in "dem", the name less its
    // last four characters. The refusal below names only the .flt.
    fs::path data = flt;
    std::error_code ec;
    if (!fs::is_regular_file(data, ec))
        data = fs::path(s.substr(0, s.size() >= 4 ? s.size() - 4 : 0));
    if (!fs::is_regular_file(data, ec))
        return refuse(kTitleError, "There is no " + flt.string() +
                                       ": the float-grid import reads the cells of " + s +
                                       " from the .flt file of the same name.");
    const unsigned long long bytes = fs::file_size(data, ec);
    const unsigned long long needed = 4ull * static_cast<unsigned long long>(extent.rows) *
                                      static_cast<unsigned long long>(extent.cols);
    // On an error file_size returns the largest possible value, which would pass the length test,
    // so ec must be looked at before bytes is.
    if (ec) return showFileNotRead();
    // Only too few bytes are refused: 200 rows of 100 columns need 80,000, and a longer file is
    // let through.
    if (bytes < needed) return showShortData(data, bytes, extent.rows, extent.cols, needed);
    return withMemoryGuard([&] {
        const FilePtr closer = openInputFile(data);
        std::FILE* f = closer.get();
        if (!f) return showFileNotRead();
        // The cells pass in blocks of rows from the file to the image's
        // data file, their bytes turned round in a big-endian grid.
        const auto cols = static_cast<std::size_t>(extent.cols);
        // The callback reads on from wherever the file stands and uses `first` and `end` only to
        // count cells, so the blocks must be asked for in row order and each just once.
        return writeImportedRows(outputHeader, HeaderForm::Tab, extent,
                                 [&](long long first, long long end, float* cells) {
                                     const auto n = static_cast<std::size_t>(end - first) * cols;
                                     if (std::fread(cells, sizeof(float), n, f) != n) return false;
                                     if (h.msbFirst) swapCellBytes(cells, n);
                                     return true;
                                 });
    });
}

bool importArcViewASCII(const fs::path& ascFile, const fs::path& outputHeader) {
    if (!inputExists(ascFile)) return false;
    LineReader reader(ascFile);
    if (!reader.isOpen()) return showInputMissing();
    ArcViewHeader h;
    std::string line;
    bool haveLine = false;
    ImportExtent extent;
    if (!readArcViewHeader(reader, ascFile, false, h, line, haveLine, extent)) return false;
    return withMemoryGuard([&] {
        std::vector<float> cells;
        // When a line ended the header it is already the first row of data and no longer in the
        // reader, so it goes in separately; null means the header ran to the end of the file.
        if (!readGridValues(reader, haveLine ? &line : nullptr, ascFile, extent.cols, extent.rows,
                            cells))
            return false;
        return writeImportedImage(outputHeader, cells, HeaderForm::Tab, extent);
    });
}

}  // namespace kuv
