#include "vector/run_create_tin.h"

#include "raster/tool_input.h"
#include "vector/tin_files.h"
#include "vector/tin_triangulation.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTooFewPoints =
    "The vector file holds fewer than three points; no TIN was made.";

}  // namespace

bool createTIN(const fs::path& inputVector, fs::path& outputName) {
    TinTriangulation tin;
    if (!readVectorPoints(inputVector, tin)) return false;
    if (tin.pointCount < 3) return refuse(kTitleError, kTooFewPoints);
    delaunayTriangulate(tin, tin.pointCount);
    return writeTIN(tin, inputVector, outputName);
}

}  // namespace kuv
