/*
 * Idrisi rasters are read into the program's own images and written back out, each way in a text
 * and a binary form. An import first reads the documentation file beside the data file, checks the
 * file type and the extent it gives, and only then reads the cells. The text import gathers the
 * cells in memory, while the binary one hands them on block by block. An export prepares its
 * documentation and data files separately and renames them into place once both are complete. Last
 * of all it removes documentation files that differ only in letter case, because an import refuses
 * a data file that has two.
 */
#include "io/run_idrisi.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "io/binary_cells.h"
#include "io/idrisi_format.h"
#include "io/io_files.h"
#include "io/text_blocks.h"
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

constexpr const char* kKuvMissing = "KUV file does not exist.";

// Passes on the result of refuse, so a caller can show the message and give up in one return
// statement.
bool showMissing(const fs::path& path) {
    return refuse(kTitleError, "Missing " + path.string() + ".");
}

// The documentation files beside a data file: its name with the last three
// characters replaced by "rdc" in any letter case ("q.rdc", "q.RDC"), the
// stem as given; sorted.
std::vector<fs::path> documentationFiles(const fs::path& rst) {
    const std::string s = rst.string();
    // "q.rst" loses "rst" and becomes "q.rdc"; a name shorter than three characters is kept whole
    // and gets "rdc" appended. Either way the name ends in "rdc", so taking three characters off
    // it below cannot run under zero.
    const fs::path wanted((s.size() >= 3 ? s.substr(0, s.size() - 3) : s) + "rdc");
    // A bare file name has no parent path, and an empty path cannot be listed, so "." stands in
    // for it.
    const fs::path folder = wanted.has_parent_path() ? wanted.parent_path() : fs::path(".");
    const std::string name = wanted.filename().string();
    const std::string_view stem = std::string_view(name).substr(0, name.size() - 3);
    std::vector<fs::path> found;
    std::error_code ec;
    // A folder that cannot be opened sets ec and the loop does not start; an error while stepping
    // ends it with what was found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        // The stem must match in its letter case and only the last three characters may differ in
        // theirs: for "q.rdc", "q.Rdc" is taken but "Q.rdc" is not.
        if (candidate.size() != name.size() || candidate.compare(0, stem.size(), stem) != 0 ||
            !equalsIgnoreCase(std::string_view(candidate).substr(stem.size()), "rdc"))
            continue;
        // A separate error code, so that an entry whose type cannot be read is skipped without
        // ending the loop, which tests ec.
        std::error_code typeError;
        // Built from the parent as given, not from the listed path, so a bare name stays "q.RDC"
        // and does not turn into "./q.RDC" in messages.
        if (it->is_regular_file(typeError)) found.push_back(wanted.parent_path() / candidate);
    }
    // Directory order is unspecified; sorting keeps the order of names in the refusal the same
    // from run to run.
    std::sort(found.begin(), found.end());
    return found;
}

// The documentation file of a data file (documentationFiles); the
// lower-case name when there is none. Two of them (the file was written in
// both letter cases) are refused, naming both: either may be the stale one.
bool findDocumentation(const fs::path& rst, fs::path& doc) {
    const std::vector<fs::path> found = documentationFiles(rst);
    if (found.size() > 1)
        return refuse(kTitleError, rst.string() + " has two documentation files, " +
                                       found[0].string() + " and " + found[1].string() +
                                       "; remove the one that does not describe it.");
    const std::string s = rst.string();
    // With nothing found the expected name is still filled in, so that the caller can report that
    // file as missing.
    doc = found.empty() ? fs::path((s.size() >= 3 ? s.substr(0, s.size() - 3) : s) + "rdc")
                        : found[0];
    return true;
}

// After an export has put `written` in place: removes the documentation
// files of the same stem in another letter case, so that one remains.
bool removeOtherDocumentation(const fs::path& written) {
    // Works from the listing made after the rename, so the new file is normally in it too and has
    // to be passed over by its exact name.
    for (const fs::path& other : documentationFiles(written)) {
        if (other.filename() == written.filename()) continue;
        std::error_code ec;
        if (!fs::remove(other, ec) || ec)
            return refuse(kTitleError, other.string() + " could not be removed; it documents " +
                                           "the same data file as " + written.string() + ".");
    }
    return true;
}

// What an import takes from the documentation file.
struct Documentation {
    // The type lines are kept as text for the importers to judge. The counts appear twice: cols
    // and rows rounded and limited for computing, and unrounded in given for the extent check and
    // its messages.
    fs::path path;
    std::string dataType;
    std::string fileType;
    long long cols = 0;
    long long rows = 0;
    ImportExtent extent;
    // The edges and counts as the lines give them.
    ExtentValues given;
};

// The documentation lines' keys, for a refusal of the extent they give.
const ExtentLabels kIdrisiLabels{"max. Y", "min. Y", "max. X", "min. X", "columns", "rows"};

// Reads the documentation file of `rst`, refusing a missing file or a used
// line that gives no value.
bool readDocumentation(const fs::path& rst, Documentation& doc) {
    if (!fileExists(rst)) return showMissing(rst);
    if (!findDocumentation(rst, doc.path)) return false;
    if (!fileExists(doc.path)) return showMissing(doc.path);
    LineReader reader(doc.path);
    if (!reader.isOpen()) return showMissing(doc.path);
    std::vector<std::string> lines;
    std::string line;
    while (reader.next(line)) lines.push_back(line);
    if (reader.failed()) return showFileNotRead();
    const auto text = [&](std::size_t n, std::string& out) {
        if (lines.size() < n) return showLineNotRead(n, doc.path);
        out = std::string(idrisiLineValue(lines[n - 1]));
        return true;
    };
    // Builds on text, so a number line can fail in two ways, by being absent or by not parsing,
    // and both name the same line number.
    const auto number = [&](std::size_t n, double& out) {
        std::string t;
        if (!text(n, t)) return false;
        const std::optional<double> v = parseNumber(t);
        if (!v) return showLineNotRead(n, doc.path);
        out = *v;
        return true;
    };
    if (!text(3, doc.dataType) || !text(4, doc.fileType)) return false;
    double cols = 0, rows = 0;
    if (!number(5, cols) || !number(6, rows)) return false;
    if (!number(10, doc.extent.west) || !number(11, doc.extent.east) ||
        !number(12, doc.extent.south) || !number(13, doc.extent.north))
        return false;
    // The order north, south, east, west, columns, rows has to match kIdrisiLabels, or a refusal
    // would name the wrong line.
    doc.given = {doc.extent.north, doc.extent.south, doc.extent.east, doc.extent.west, cols, rows};
    // NaN and the infinities are refused by the extent check; no cast of
    // them is made meanwhile.
    const auto count = [](double n) {
        // Limiting the value to -1 to 1e9 before the cast keeps the cast defined: 1e12 becomes
        // 1000000000, -7 becomes -1, and an infinity gives -1 without being cast. A half goes to
        // the even neighbour, so 2.5 gives 2.
        return std::isfinite(n)
                   ? static_cast<long long>(roundHalfEven(std::min(std::max(n, -1.0), 1e9)))
                   : -1;
    };
    doc.cols = count(cols);
    doc.rows = count(rows);
    return true;
}

// Both imports ask this one test, so a given file type passes the check of exactly one of them.
bool isAscii(const std::string& fileType) {
    return fileType == "ASCII" || fileType == "ascii";
}

}  // namespace

// The extent is accepted before the data file is opened, so the cell reader gets counts that have
// passed the check.
bool importIdrisiASCII(const fs::path& rstFile, const fs::path& outputHeader) {
    Documentation doc;
    if (!readDocumentation(rstFile, doc)) return false;
    if (!isAscii(doc.fileType))
        return refuse(kTitleError, "This import function requires Idrisi ASCII files.");
    if (!acceptExtent(doc.path, doc.given, kIdrisiLabels)) return false;
    return withMemoryGuard([&] {
        LineReader reader(rstFile);
        if (!reader.isOpen()) return showMissing(rstFile);
        // A file of more or fewer values than rows × columns is refused,
        // as the binary and the other text imports refuse it.
        std::vector<float> cells;
        if (!readGridValues(reader, nullptr, rstFile, doc.cols, doc.rows, cells)) return false;
        ImportExtent e = doc.extent;
        // The count is at most 1e9 after readDocumentation, which fits a 32-bit int.
        e.cols = static_cast<int>(doc.cols);
        e.rows = static_cast<int>(doc.rows);
        return writeImportedImage(outputHeader, cells, HeaderForm::FiveBlankRange, e);
    });
}

// Settles type, extent and file size before any output is started. The cell size chosen from the
// data type then steers the size check, the buffer and the conversion.
bool importIdrisiBinary(const fs::path& rstFile, const fs::path& outputHeader) {
    Documentation doc;
    if (!readDocumentation(rstFile, doc)) return false;
    if (isAscii(doc.fileType))
        return refuse(kTitleError, "This import function requires Idrisi binary files.");
    int cellBytes = 0;
    if (equalsIgnoreCase(doc.dataType, "real"))
        cellBytes = 4;
    else if (equalsIgnoreCase(doc.dataType, "integer"))
        cellBytes = 2;
    else if (equalsIgnoreCase(doc.dataType, "byte"))
        cellBytes = 1;
    else
        return refuse(kTitleError, "The Idrisi data type " + doc.dataType +
                                       " cannot be imported; real, integer and byte can.");
    // Must precede the size computation: a count of -1 would turn into a huge unsigned number
    // there.
    if (!acceptExtent(doc.path, doc.given, kIdrisiLabels)) return false;
    std::error_code ec;
    const unsigned long long bytes = fs::file_size(rstFile, ec);
    if (ec) return showFileNotRead();
    // 100 columns by 50 rows of integers need 100 * 50 * 2 = 10000 bytes. With both counts at the
    // limit of 1e9 the product is 1e18, which still fits long long, and four times that fits the
    // unsigned type.
    const unsigned long long needed =
        static_cast<unsigned long long>(doc.cols * doc.rows) * static_cast<unsigned>(cellBytes);
    // Only too few bytes are refused; a longer file passes and its surplus is not read.
    if (bytes < needed) return showShortData(rstFile, bytes, doc.rows, doc.cols, needed);
    return withMemoryGuard([&] {
        // The owner of the open file has to outlive writeImportedRows, since the callback reads
        // through the plain pointer f.
        const FilePtr closer = openInputFile(rstFile);
        std::FILE* f = closer.get();
        if (!f) return showFileNotRead();
        ImportExtent e = doc.extent;
        e.cols = static_cast<int>(doc.cols);
        e.rows = static_cast<int>(doc.rows);
        // The cells pass in blocks of rows from the file to the image's data
        // file: real cells as they are, integers and bytes turned into singles.
        const auto cols = static_cast<std::size_t>(doc.cols);
        // Holds one block of raw cells and is reused for each. Real cells are read straight into
        // the target, so they need no buffer. A block of more than importBlockRows rows would
        // overrun it.
        std::vector<unsigned char> raw(
            cellBytes == 4
                ? 0
                : static_cast<std::size_t>(std::min(doc.rows, importBlockRows(doc.cols))) * cols *
                      static_cast<std::size_t>(cellBytes));
        return writeImportedRows(outputHeader, HeaderForm::FiveBlankRange, e,
                                 [&](long long first, long long end, float* cells) {
                                     // The callback reads on from the current file position and
                                     // uses first and end only for the number of cells, so blocks
                                     // have to be asked for in row order without gaps. Rows 0 to
                                     // 10 of 100 columns give n = 1000.
                                     const auto n = static_cast<std::size_t>(end - first) * cols;
                                     if (cellBytes == 4)
                                         return std::fread(cells, sizeof(float), n, f) == n;
                                     const std::size_t bytes =
                                         n * static_cast<std::size_t>(cellBytes);
                                     if (std::fread(raw.data(), 1, bytes, f) != bytes) return false;
                                     if (cellBytes == 2)
                                         cellsFromInt16(raw.data(), n, cells);
                                     else
                                         cellsFromBytes(raw.data(), n, cells);
                                     return true;
                                 });
    });
}

// Reads the whole image first, so an unreadable input ends the run before either output is begun.
bool exportIdrisiASCII(const fs::path& inputHeader, const fs::path& outputBase) {
    if (!inputExists(inputHeader)) return false;
    return withMemoryGuard([&] {
        ImageHeader header;
        ImageCells cells;
        if (!readImageCells(inputHeader, header, cells)) return false;
        // The ending is appended, not put in place of another, so a base "a.b" gives "a.b.RDC" and
        // "a.b.rst".
        TextFileOut doc(fs::path(outputBase.string() + ".RDC"));
        doc.buffer() = idrisiDocumentationText(header, false);
        TextFileOut data(fs::path(outputBase.string() + ".rst"));
        const std::size_t cols = static_cast<std::size_t>(header.cols);
        writeRowsInOrder(data, header.rows, [&](std::string& text, int r) {
            // Widened before multiplying, because row times columns can exceed an int in a large
            // image.
            const float* row = cells.data() + static_cast<std::size_t>(r) * cols;
            for (std::size_t c = 0; c < cols; ++c) {
                appendIdrisiValue(text, row[c]);
                text += "\r\n";
            }
        });
        // Both complete before either replaces an old file.
        if (!doc.finish() || !data.finish()) return false;
        // The && chain fixes the order: the other documentation files go only after both new files
        // are in place, so a failed rename leaves them alone.
        return doc.rename() && data.rename() && removeOtherDocumentation(doc.target());
    });
}

// The cells are copied as bytes without being interpreted, so only the header is parsed and the
// documentation is written for the binary form.
bool exportIdrisiBinary(const fs::path& inputHeader, const fs::path& outputHeader) {
    if (!fileExists(inputHeader)) return refuse(kTitleError, kKuvMissing);
    ImageHeader header;
    if (!readInputHeader(inputHeader, header)) return false;
    const fs::path data = dataPathOf(inputHeader);
    if (!fileExists(data)) return refuse(kTitleError, kKuvMissing);
    FilePtr in = detail::openDataFile(data, header.rows, header.cols);
    if (!in) return showFileNotRead();
    // An extension is replaced here, unlike in the text export: "out.dep" gives "out.rdc" and
    // "out.rst".
    fs::path rdcPath = outputHeader, rstPath = outputHeader;
    rdcPath.replace_extension(".rdc");
    rstPath.replace_extension(".rst");
    TextFileOut doc(rdcPath);
    doc.buffer() = idrisiDocumentationText(header, true);
    AtomicFile rst(rstPath);
    // The 4ull makes the whole product 64 bits wide: 40000 rows by 40000 columns come to
    // 6400000000 bytes, more than 32 bits hold.
    const unsigned long long bytes = 4ull * static_cast<unsigned long long>(header.rows) *
                                     static_cast<unsigned long long>(header.cols);
    // An output that did not open skips the copy, so it is not reported as an input that could not
    // be read.
    if (rst.good() && !copyFileBytes(in.get(), rst.stream(), bytes)) return showFileNotRead();
    rowProgress(1, 1);
    // Both files are finished before the first rename, so a failed write leaves the old pair
    // untouched.
    if (!doc.finish()) return false;
    if (!rst.finish()) return showWriteFailed(rstPath);
    if (!doc.rename()) return false;
    if (!rst.commit()) return showWriteFailed(rstPath);
    return removeOtherDocumentation(rdcPath);
}

}  // namespace kuv
