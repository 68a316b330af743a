#pragma once
// The input frame shared by the stream-cell tools: the DEM's header, its D8
// pointer grid (99 on the ring) and the stream image with ring 999999.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "raster/grid.h"
#include "raster/image_header.h"

namespace kuv {

struct StreamCellFrame {
    ImageHeader dem;
    int rows = 0, cols = 0;
    double gridRes = 0.0;
    PointerGrid pointer;
    BorderedGrid stream;
    float streamValue = 0.0f;

    // Only inner cells qualify: ring cells are never asked about, and their
    // code 99 makes them no inflowing neighbour.
    bool isStream(std::size_t at) const { return stream.data()[at] == streamValue; }
    // The number of stream neighbours that drain into the cell at `at`.
    int inflowCount(std::size_t at) const;
    std::size_t at(int c, int r) const { return stream.index(c, r); }
};

// Shows "Running: <name> (pre-processing)", then reads the frame in the
// order the tools need: the DEM's header ("DEM file does not exist." when
// it is missing; a cell size not above 0 or an unusable extent is refused),
// the DEM and its pointer grid (a DEM reaching 999999 is
// refused), the DEM released, then the stream image ("Stream file does not
// exist.", "Rows and cols do not match."). False after a message.
bool readStreamCellFrame(const std::string& name, const std::filesystem::path& asciiDEM,
                         const std::filesystem::path& streamFile, float conversionFactor,
                         float streamValue, StreamCellFrame& frame);

// Progress after row r of a pass.
void streamRowDone(int r, int rows);

// Shows "Running: <name> (writing file)" and writes the ring-less result
// (columns 1..cols, rows 1..rows) whole with the DEM's header as template.
bool writeStreamResult(const std::string& name, const std::filesystem::path& asciiDEM,
                       const BorderedGrid& result, std::filesystem::path& outputFile, int rows,
                       int cols);

// The report's caption: the DEM header's file name with its extension.
std::string reportCaption(const std::filesystem::path& asciiDEM);

// The step length of a cell with D8 code `code`: the cell size for a
// cardinal move, 1.4142 × it for a diagonal one and for 0.
inline double stepLength(std::uint8_t code, double gridRes) {
    return (code == 2 || code == 8 || code == 32 || code == 128) ? gridRes : 1.4142 * gridRes;
}

}  // namespace kuv
