/*
 * Exports an image as text by passing exportTextRows the row formatter appendXYZRow, with two
 * empty arguments before it.
 */
#include "io/run_xyz.h"

#include <vector>

#include "io/io_files.h"
#include "io/xyz_format.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;
using namespace io;

bool exportXYZ(const fs::path& inputHeader, const fs::path& outputFile) {
    return exportTextRows(inputHeader, outputFile, {}, {}, appendXYZRow);
}

}  // namespace kuv
