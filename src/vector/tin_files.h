#pragma once
// The two files a triangulation leaves, both in the vector file layout: the
// outline file (a .vtr of one closed four-vertex record per triangle,
// numbered 1..count, range 1..count) and the TIN file (.tin: the input's
// 40 header bytes, then each triangle as three one-vertex records carrying
// the corners' elevations). Coordinates stay relative to the input's
// lower-left corner, as the input stored them.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "raster/ring_value.h"
#include "vector/tin_triangulation.h"
#include "vector/vector_file.h"

namespace kuv {

// Writes the outline file `outputName` and the TIN file tinPathOf(outputName)
// from the triangulation, with the 40 header bytes of `inputVector`. Both
// are written under temporary names and renamed into place together, so a
// failure leaves an existing pair as it was ("The vector file <path> could
// not be written."). On success `outputName` holds the TIN file's path.
bool writeTIN(const TinTriangulation& tin, const std::filesystem::path& inputVector,
              std::filesystem::path& outputName);

// One triangle of a loaded TIN, its corners in map coordinates.
struct TINTriangle {
    double x1 = 0.0, y1 = 0.0;
    float z1 = 0.0f;
    double x2 = 0.0, y2 = 0.0;
    float z2 = 0.0f;
    double x3 = 0.0, y3 = 0.0;
    float z3 = 0.0f;
};

// A TIN file as loaded: the triangles (index 0 all zero, 1..tinTriangleCount
// in file order), the header's edges, the ordered extent the corners are
// offset by, and the corners' elevation range (999999 and -999999 when
// there are none).
struct LoadedTin {
    std::vector<TINTriangle> tinTriangles;
    std::int32_t tinTriangleCount = 0;
    double hdrNorth = 0.0;
    double hdrSouth = 0.0;
    double hdrEast = 0.0;
    double hdrWest = 0.0;
    double extMinX = 0.0;
    double extMaxX = 0.0;
    double extMinY = 0.0;
    double extMaxY = 0.0;
    float hdrMin = kRingValue;
    float hdrMax = -kRingValue;
};

// Loads a TIN file into `tin`, replacing all it held. A missing file shows
// "Input file does not exist"; a header that does not read as a TIN header
// (tinHeaderReadable), a damaged record or a record of other than one
// vertex the vector file's damage message; all return false. Records are read in complete triples;
// a remainder shows "The TIN file <path> ends with an incomplete triangle; it was left out." and
// the triples before it are kept (true).
bool readTIN(const std::filesystem::path& tinFile, LoadedTin& tin);

// Whether a header reads as a TIN's: its edges and value range finite
// (bytes that are no TIN give NaN or infinite doubles there).
bool tinHeaderReadable(const VectorFileHeader& header);

// The 40-byte header of a TIN file alone; false when it cannot be read or
// does not read as a TIN header.
bool readTINHeader(const std::filesystem::path& tinFile, VectorFileHeader& header);

// Reads the points of a vector file into `tin` (its triangles cleared). A
// vertex whose x or y is not finite is left out, and counted in *unplaced
// when given. A missing file shows "Input file does not exist", a damaged
// one the vector file's damage message; both return false.
bool readVectorPoints(const std::filesystem::path& path, TinTriangulation& tin,
                      std::size_t* unplaced = nullptr);

// The path of the TIN file that goes with an outline file: its final
// extension (any case) replaced by ".tin", or ".tin" appended when it has
// none; an outline already ending in ".tin" gets a second ".tin".
std::filesystem::path tinPathOf(const std::filesystem::path& outline);

}  // namespace kuv
