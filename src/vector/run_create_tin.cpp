/*
 * Builds a triangulated network from the vertices of a vector file and writes it to disk. One
 * TinTriangulation carries the data through the whole run: reading fills it, the triangulation
 * works on it and writeTIN stores it, so a failed step ends the run before the next.
 */
#include "vector/run_create_tin.h"

#include <string>

#include "host/host.h"
#include "raster/tool_input.h"
#include "vector/tin_files.h"
#include "vector/tin_triangulation.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTooFewPoints =
    "The vector file holds fewer than three points; no TIN was made.";
constexpr const char* kTooLarge =
    "The points' coordinates are too large to enclose them in a triangle; no TIN was made.";

}  // namespace

bool createTIN(const fs::path& inputVector, fs::path& outputName) {
    TinTriangulation tin;
    std::size_t unplaced = 0;
    if (!readVectorPoints(inputVector, tin, &unplaced)) return false;
    if (unplaced > 0)
        host().message(
            MessageIcon::Information, "KUV",
            std::to_string(unplaced) + " vertices without a finite position were left out.");
    if (tin.pointCount < 3) return refuse(kTitleError, kTooFewPoints);
    // Has to precede the triangulation, which starts from a triangle enclosing all the points.
    if (!superTriangleFits(tin, tin.pointCount)) return refuse(kTitleError, kTooLarge);
    delaunayTriangulate(tin, tin.pointCount, TinLargeCircles::Automatic, hostProgress());
    return writeTIN(tin, inputVector, outputName);
}

}  // namespace kuv
