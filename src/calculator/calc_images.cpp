/*
 * Moves calculator grids between memory and image pairs on disk, and settles the paths of the
 * images an expression names. Reading fills a grid the caller has already sized, in one block.
 * Writing cleans the file name first, then streams the cells and builds the header text from the
 * same grid, so the minimum and maximum in the header come from the cells written. That range is
 * found by a parallel scan whose result does not depend on how the blocks were shared out.
 */
#include "calculator/calc_images.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include "host/host.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/image_pair_writer.h"
#include "raster/number_text.h"
#include "raster/ring_value.h"
#include "raster/row_strips.h"
#include "raster/strip_reader.h"

namespace kuv {

namespace fs = std::filesystem;

CalcGrid makeCalcGrid(const CalcState& state) {
    // The column bounds go first and the row bounds second; swapping them would misshape every
    // image that is not square.
    return CalcGrid(1, state.calcCols, 1, state.calcRows, 0.0f);
}

CalcUi::~CalcUi() = default;

bool prepareDEM(const fs::path& asciiDEM, CalcGrid& matrixDEM) {
    const long long cells = static_cast<long long>(matrixDEM.size());
    const FilePtr file = detail::openDataFile(dataPathOf(asciiDEM), 1, cells);
    // An empty grid skips the read and succeeds once the file is open; otherwise any count short
    // of the full grid is a failure.
    if (!file ||
        (cells > 0 && std::fread(matrixDEM.data(), sizeof(float), static_cast<std::size_t>(cells),
                                 file.get()) != static_cast<std::size_t>(cells))) {
        detail::reportReadFailure();
        return false;
    }
    return true;
}

CalcCellRange calcFiniteRange(const float* cells, std::size_t n) {
    // Blocks of a fixed size, each reduced without a branch a cell (so the
    // compiler runs them on vectors), over strips on the cores; the block
    // results are combined in block order.
    constexpr std::size_t kBlock = std::size_t{1} << 16;
    // Rounds up so a partial block is counted: 65537 cells give 2 blocks, and 0 cells give none,
    // which leaves the range empty.
    const std::size_t blocks = (n + kBlock - 1) / kBlock;
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // Each block writes only its own slot, so the strips need no lock. The starting infinities are
    // what a block without a finite cell leaves behind, and they lose every later comparison.
    std::vector<float> blockLo(blocks, kInf), blockHi(blocks, -kInf);
    speed::forEachStrip(static_cast<long long>(blocks), 4, [&](long long first, long long end) {
        for (long long b = first; b < end; ++b) {
            const float* p = cells + static_cast<std::size_t>(b) * kBlock;
            // The last block may be short: of 70000 cells, block 1 holds the remaining 4464.
            const std::size_t m = std::min(kBlock, n - static_cast<std::size_t>(b) * kBlock);
            float lo = kInf, hi = -kInf;
            for (std::size_t i = 0; i < m; ++i) {
                const float v = p[i];
                // Relies on strict floating-point rules; a build option that assumes finite values
                // could reduce this test to true and let NaN and infinite cells into the range.
                const bool finite = v - v == 0.0f;  // NaN for NaN and infinite cells
                // A cell that is not finite is replaced by the value that cannot win: plus
                // infinity for the minimum, minus infinity for the maximum.
                const float a = finite ? v : kInf;
                const float z = finite ? v : -kInf;
                lo = a < lo ? a : lo;
                hi = z > hi ? z : hi;
            }
            blockLo[static_cast<std::size_t>(b)] = lo;
            blockHi[static_cast<std::size_t>(b)] = hi;
        }
    });
    CalcCellRange range{kInf, -kInf, false};
    for (std::size_t b = 0; b < blocks; ++b) {
        range.lo = blockLo[b] < range.lo ? blockLo[b] : range.lo;
        range.hi = blockHi[b] > range.hi ? blockHi[b] : range.hi;
    }
    // Equality counts, since a grid whose finite cells are all 3 has both bounds at 3; without a
    // finite cell the bounds stay crossed.
    range.any = range.lo <= range.hi;
    // Only the sign of a zero can depend on the order of the comparisons:
    // the scan in cell order keeps the first cell that reaches the bound,
    // which for a bound of zero is the first zero cell.
    if (range.any && (range.lo == 0.0f || range.hi == 0.0f)) {
        // The search matches 0 and -0 alike, and a bound of zero means such a cell exists, so the
        // result can be dereferenced.
        const float* zero = std::find(cells, cells + n, 0.0f);
        if (range.lo == 0.0f) range.lo = *zero;
        if (range.hi == 0.0f) range.hi = *zero;
    }
    return range;
}

std::string calcHeaderText(const CalcState& state, const CalcGrid& grid,
                           std::string_view dataType) {
    // NaN and infinite cells stay out of the range; the starting values
    // stay only when no cell has a finite value.
    const CalcCellRange range = calcFiniteRange(grid.data(), grid.size());
    float lo = range.lo, hi = range.hi;
    if (!range.any) {
        lo = kRangeSearchStart;
        hi = -kRangeSearchStart;
    }
    const char* kGap = "     ";
    std::string s;
    s.reserve(256);
    s.append("min:").append(kGap).append(formatHeaderSingle(lo)).append("\r\n");
    s.append("max:").append(kGap).append(formatHeaderSingle(hi)).append("\r\n");
    s.append("north:").append(kGap).append(formatDouble(state.calcNorth)).append("\r\n");
    s.append("south:").append(kGap).append(formatDouble(state.calcSouth)).append("\r\n");
    s.append("east:").append(kGap).append(formatDouble(state.calcEast)).append("\r\n");
    s.append("west:").append(kGap).append(formatDouble(state.calcWest)).append("\r\n");
    s.append("cols:").append(kGap).append(std::to_string(state.calcCols)).append("\r\n");
    s.append("rows:").append(kGap).append(std::to_string(state.calcRows)).append("\r\n");
    s.append("data:").append(kGap).append(dataType).append("\r\n");
    return s;
}

bool outputBinary2(const CalcState& state, const CalcGrid& matrixName, fs::path& textFile,
                   std::string_view dataType) {
    // Must come before the write, because it can change the path that both the writer and the
    // failure message use.
    checkOutputName(textFile, kLegacyNameCharacters);
    const bool ok = detail::writeImagePair(
        textFile,
        [&](std::ostream& out) {
            // The cells go out as raw floats in memory order, the layout prepareDEM reads back.
            out.write(reinterpret_cast<const char*>(matrixName.data()),
                      static_cast<std::streamsize>(matrixName.size() * sizeof(float)));
        },
        [&] { return calcHeaderText(state, matrixName, dataType); });
    if (!ok) detail::reportWriteFailure(textFile);
    return ok;
}

bool checkForFile(CalcState& state, const fs::path& fileName) {
    std::error_code ec;
    const fs::file_status st = fs::status(fileName, ec);
    // Only a definite "not found" leads to the folder test; a status that fails for another
    // reason, such as denied access, counts as true.
    if (st.type() == fs::file_type::not_found) {
        // A bare name has no parent path, so the current directory is tested in its place.
        const fs::path folder = fileName.has_parent_path() ? fileName.parent_path() : ".";
        std::error_code ignored;
        state.fileFlag = !fs::is_directory(folder, ignored);
    } else {
        state.fileFlag = true;
    }
    return state.fileFlag;
}

}  // namespace kuv

namespace kuv {

std::filesystem::path calcImagePath(const CalcState& state, const std::string& name) {
    std::filesystem::path p(name);
    // The ending is added to the whole name instead of replacing an extension, so "slope.v2"
    // becomes "slope.v2.dep".
    if (!hasExtension(p, ".dep")) p = std::filesystem::path(name + ".dep");
    if (p.is_relative()) p = state.workingDirectory / p;
    return p;
}

}  // namespace kuv
