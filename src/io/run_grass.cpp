/*
 * Writes images as GRASS ASCII grids and reads such grids back. The import takes key lines up to
 * the first line that is not one, demands every key, has the extent checked and only then scans
 * the values. Keys are addressed by position, so the order of kGrassKeys, of gh.values and of the
 * fields of ExtentValues must agree.
 */
#include "io/run_grass.h"

#include <algorithm>
#include <string>
#include <vector>

#include "io/grass_format.h"
#include "io/io_files.h"
#include "io/row_text.h"
#include "raster/image_io.h"
#include "raster/image_pair_writer.h"
#include "raster/line_reader.h"
#include "raster/number_text.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;
using namespace io;

bool exportGRASS(const fs::path& inputHeader, const fs::path& outputFile) {
    // A cell that holds no number leaves as GRASS's null cell "*".
    return exportTextRows(inputHeader, outputFile, {}, grassHeaderText,
                          [](std::string& out, const ImageHeader& h, int, const float* row) {
                              // The blank after the last value stays: cells 5 and 7 leave as "5 7
                              // " and then the line end.
                              appendValuesEachFollowed(out, row, h.cols, ' ', "*");
                              out += "\r\n";
                          });
}

bool importGRASS(const fs::path& grassFile, const fs::path& outputHeader) {
    if (!inputExists(grassFile)) return false;
    LineReader reader(grassFile);
    if (!reader.isOpen()) return showInputMissing();
    GrassHeader gh;
    std::string line;
    bool haveDataLine = false;
    while (reader.next(line)) {
        if (trimmed(line).empty()) continue;
        const GrassLine kind = readGrassHeaderLine(line, gh);
        if (kind == GrassLine::Bad) return showLineNotRead(reader.lineNumber(), grassFile);
        if (kind == GrassLine::NotHeader) {
            // This line already holds cells and is gone from the reader, so it is kept for the
            // value scan.
            haveDataLine = true;
            break;
        }
    }
    if (reader.failed()) return showFileNotRead();
    // Every value is dereferenced just below, so the first missing key ends the import and is
    // named.
    for (size_t k = 0; k < kGrassKeys.size(); ++k)
        if (!gh.values[k]) return showHeaderGivesNo(grassFile, kGrassKeys[k]);
    const ExtentValues extent{*gh.values[0], *gh.values[1], *gh.values[2],
                              *gh.values[3], *gh.values[4], *gh.values[5]};
    if (!acceptExtent(grassFile, extent, headerKeyLabels())) return false;
    const auto cols = static_cast<long long>(extent.cols);
    const auto rows = static_cast<long long>(extent.rows);

    // A null cell ("*", or the text of the "null:" line) holds no number:
    // NaN. A numeric null text reads as the number it is, before the null
    // test is made.
    CellTextRules rules;
    rules.starIsNull = true;
    // The rules change only where the header has such a line; otherwise their defaults stand.
    if (gh.nullText) rules.nullText = *gh.nullText;
    if (gh.multiplier) rules.multiplier = *gh.multiplier;

    return withMemoryGuard([&] {
        std::vector<float> cells;
        if (!readGridValues(reader, haveDataLine ? &line : nullptr, grassFile, cols, rows, cells,
                            &rules))
            return false;
        fs::path out = outputHeader;
        checkOutputName(out, kLegacyNameCharacters);
        float lo = 0.0f, hi = 0.0f;
        // Found before the pair is written, because the header text states both.
        minMaxOf(cells.data(), cells.size(), lo, hi);
        const bool ok = detail::writeImagePair(
            out,
            [&](std::ostream& s) {
                s.write(reinterpret_cast<const char*>(cells.data()),
                        static_cast<std::streamsize>(cells.size() * sizeof(float)));
            },
            [&] {
                // The header carries gh.lines, gathered while the key lines were read, instead of
                // edges formatted anew from extent.
                return detail::headerText("     ", formatHeaderSingle(lo), formatHeaderSingle(hi),
                                          gh.lines, "float");
            });
        if (!ok) return showWriteFailed(out);
        return true;
    });
}

}  // namespace kuv
