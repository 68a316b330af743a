/*
 * Turns one row of cells into number text at the end of the caller's buffer. Both row writers pass
 * each cell through one helper, so they replace a cell without a finite value in the same way.
 */
#include "io/row_text.h"

#include "raster/number_text.h"

namespace kuv::io {

namespace {

void appendCell(std::string& out, float v, std::string_view noNumber) {
    // v - v is 0 for a finite value and NaN otherwise.
    if (v - v == 0.0f)
        appendSingle(out, v);
    else
        out += noNumber;
}

}  // namespace

void appendValuesEachFollowed(std::string& out, const float* row, int cols, char after,
                              std::string_view noNumber) {
    for (int c = 0; c < cols; ++c) {
        appendCell(out, row[c], noNumber);
        out += after;
    }
}

void appendValuesSeparated(std::string& out, const float* row, int cols, char between,
                           std::string_view noNumber) {
    for (int c = 0; c < cols; ++c) {
        // Cells 1, 2 and 3 give "1 2 3" with a blank.
        if (c > 0) out += between;
        appendCell(out, row[c], noNumber);
    }
}

}  // namespace kuv::io
