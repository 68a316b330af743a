#pragma once
// The calculator's own image reader and writer.

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "calculator/calc_state.h"

namespace kuv {

// Fills `matrixDEM` (already sized to the image) from the data file of the
// header path `asciiDEM`, in one block. A data file that is missing,
// unreadable or shorter than the grid shows "File not read." and returns
// false, leaving the grid as it was.
bool prepareDEM(const std::filesystem::path& asciiDEM, CalcGrid& matrixDEM);

// Writes `matrixName` as the image pair `textFile` (and its ".kuv" data
// file) with the run's georeference. The file name is first checked for
// "+", "-", "*", "(" and ")": each kind found shows one "Warning" and becomes
// "_", and the changed path is handed back. The header is nine CR LF lines,
// each key followed by five blanks: min and max of the cells (NaN and
// infinite cells skipped; 9999999 and -9999999 when no cell has a finite
// value) in the header's single text (formatHeaderSingle), the four edges with 15, cols, rows and
// "data:     " with `dataType`. The pair is written under temporary names and renamed into place; a
// failure shows "The image ... could not be written.", leaves an old pair as it was and returns
// false.
bool outputBinary2(const CalcState& state, const CalcGrid& matrixName,
                   std::filesystem::path& textFile, std::string_view dataType = "float");

// The smallest and largest finite cell of n cells (NaN and infinite cells
// left out), as a scan in cell order finds them: of equal cells the first
// one is kept, which decides the sign of a bound of zero. `any` is false
// when no cell is finite (lo is then infinity and hi minus infinity).
struct CalcCellRange {
    float lo, hi;
    bool any;
};
CalcCellRange calcFiniteRange(const float* cells, std::size_t n);

// The header text outputBinary2 writes for `grid`.
std::string calcHeaderText(const CalcState& state, const CalcGrid& grid, std::string_view dataType);

// Sets state.fileFlag and returns it: false when the file is missing from a
// folder that exists, true otherwise (also when its folder is missing).
bool checkForFile(CalcState& state, const std::filesystem::path& fileName);

}  // namespace kuv

namespace kuv {

// The header path of an image named between apostrophes: the name as
// written, ".dep" appended unless it ends in it (any case), and a relative
// name taken under the run's working directory.
std::filesystem::path calcImagePath(const CalcState& state, const std::string& name);

}  // namespace kuv
