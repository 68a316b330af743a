#include "io/row_text.h"

#include "raster/number_text.h"

namespace kuv::io {

void appendValuesEachFollowed(std::string& out, const float* row, int cols, char after) {
    for (int c = 0; c < cols; ++c) {
        appendSingle(out, row[c]);
        out += after;
    }
}

void appendValuesSeparated(std::string& out, const float* row, int cols, char between) {
    for (int c = 0; c < cols; ++c) {
        if (c > 0) out += between;
        appendSingle(out, row[c]);
    }
}

}  // namespace kuv::io
