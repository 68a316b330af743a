#pragma once
// Conversions between the program's vector files and three text formats:
// GRASS ASCII vector, Idrisi ASCII vector (.vxp) and XYZ point text. Each
// tests its input first ("Input file does not exist"), reads and checks
// everything it needs before its output replaces an existing file, tells
// the user what went wrong, and returns whether it wrote its output. Text
// lines are written with CR LF; lines read may end in CR LF, LF or CR.

#include <filesystem>
#include <string>

namespace kuv {

// GRASS ASCII: fourteen header lines with the edges, then per feature "L  n"
// ("P  1" for a point) and n vertex lines " easting   northing" with six
// decimals. The import reads the header by key up to "VERTI:" (edges from
// the edge lines, or else the vertices' extent), feature lines of a type
// letter, a count and an optional category count, vertex lines of easting
// and northing; every value becomes 1, the range 0 to 1.
bool exportGRASSVector(const std::filesystem::path& inputPath,
                       const std::filesystem::path& outputPath);
bool importGRASSVector(const std::filesystem::path& inputPath,
                       const std::filesystem::path& outputPath);

// Idrisi ASCII vector: an eight-line header naming the layer `layerName`,
// then per feature its number, value, extent, vertex count and coordinate
// lines. The import first reads the file's header, keyed lines (each with a
// colon) up to the one with "Number of Features" and a whole count: a file
// that ends before it, or has a line without a key or a feature's line
// there, is refused ("Line <n> of <file> could not be read.") and nothing is
// written. It then takes each feature's "ID or Value", "Number of Vertices"
// and coordinate block; the header's edges are the vertices' extent and its
// range that of the values.
bool exportIdrisiVector(const std::filesystem::path& inputPath,
                        const std::filesystem::path& outputPath, const std::string& layerName);
bool importIdrisiVector(const std::filesystem::path& inputPath,
                        const std::filesystem::path& outputPath);

// XYZ: one line per vertex, x TAB y TAB value. The import reads x, y and an
// optional z (1 when absent) separated by a TAB, blanks or a comma into
// one-vertex records; lines that hold no point are skipped and counted. A
// file without any point is refused ("The file <path> holds no points.")
// and nothing is written.
bool exportXYZPoints(const std::filesystem::path& inputPath,
                     const std::filesystem::path& outputPath);
bool importXYZPoints(const std::filesystem::path& inputPath,
                     const std::filesystem::path& outputPath);

// "Input file does not exist" (exclamation, "An Error Has Occurred").
inline constexpr const char* kInputMissing = "Input file does not exist";
// "Line <n> of <file> could not be read."
std::string lineNotReadText(std::size_t line, const std::filesystem::path& file);

}  // namespace kuv
