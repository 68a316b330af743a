#include "io/run_xyz.h"

#include <vector>

#include "io/io_files.h"
#include "io/xyz_format.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;
using namespace io;

bool exportXYZ(const fs::path& inputHeader, const fs::path& outputFile) {
    if (!inputExists(inputHeader)) return false;
    return withMemoryGuard([&] {
        ImageHeader header;
        std::vector<float> cells;
        if (!readImageCells(inputHeader, header, cells)) return false;
        TextFileOut out(outputFile);
        const std::size_t cols = static_cast<std::size_t>(header.cols);
        for (int r = 1; r <= header.rows; ++r) {
            appendXYZRow(out.buffer(), header, r, cells.data() + (r - 1) * cols);
            out.flushIfLarge();
            rowProgress(r, header.rows);
        }
        return out.commit();
    });
}

}  // namespace kuv
