#pragma once
// The depression record of the depression hierarchy and its file, the
// depression information file (".dif").
//
// The morphometrics run keeps one DepressInfo per depression id in a table
// indexed by the id (index 0 unused) and writes it with
// printDepressInfoFile; the runoff tracker and the drainage network
// modeller read the file back with prepareInfoFile, one DifLine a
// depression, by the file's thirteen columns.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kuv {

struct MorphometricsRun;

enum class EdgeType : std::uint8_t { Interior, Exterior };

// Where a depression's overflow goes: nowhere yet (written "0"), a
// depression id, off the DEM ("exterior"), or nowhere because the outlet's
// eight neighbours all lie in its own watershed (written "-999").
struct DrainLink {
    enum class Kind : std::uint8_t { Unset, Depression, Exterior, Enclosed };
    Kind kind = Kind::Unset;
    std::int32_t id = 0;  // for Depression

    static DrainLink to(std::int32_t depression) { return {Kind::Depression, depression}; }
    static DrainLink exterior() { return {Kind::Exterior, 0}; }
    static DrainLink enclosed() { return {Kind::Enclosed, 0}; }
    bool operator==(const DrainLink&) const = default;
};

// The nested depression that absorbed a depression: not resolved yet at
// this level ("?"), an id (its own when it was not merged), or "N/A" once
// the run has ended for a depression never merged.
struct NestedLink {
    enum class Kind : std::uint8_t { Unresolved, Depression, NotApplicable };
    Kind kind = Kind::Unresolved;
    std::int32_t id = 0;  // for Depression

    static NestedLink in(std::int32_t depression) { return {Kind::Depression, depression}; }
    static NestedLink notApplicable() { return {Kind::NotApplicable, 0}; }
    bool operator==(const NestedLink&) const = default;
};

// The outlet elevation of a depression whose outlet has not been found.
inline constexpr double kNoOutletElevation = 9999999.0;
// The reserved runoff depth every record keeps.
inline constexpr double kReservedRunoffDepth = -99.0;

// One depression of the hierarchy.
struct DepressInfo {
    std::int32_t depressionId = 0;
    EdgeType edgeType = EdgeType::Interior;
    std::int32_t outletRow = 0;     // 0 while no outlet is known; 1 = north row
    std::int32_t outletColumn = 0;  // 0 while no outlet is known; 1 = west column
    double outletElevation = kNoOutletElevation;
    double depressionArea = 0;  // the cell count during the level loop, the area after it
    double watershedArea = 0;
    double depressionVolume = 0;
    DrainLink drainsTo;
    double runoffDepth = kReservedRunoffDepth;
    std::int32_t nestingLevel = 1;
    double maxDepth = 0;
    NestedLink nestedIn;
    bool mergedFlag = false;
    DrainLink drainsToFirstOrder;
};

// The table of a run: entry i is depression i, entry 0 is unused.
using DepressInfoTable = std::vector<DepressInfo>;

// The initial record of depression `id` created at nesting level `level`.
DepressInfo newDepressInfo(std::int32_t id, std::int32_t level);

// Gives rows 1 .. run.depressNum - 1 their initial values, nestingLevel
// the run's loopNum (the table is sized to fit).
void depressInfoFile(const MorphometricsRun& run, DepressInfoTable& matrixDepressInfo);

// The header line of the file (without its line end).
inline constexpr const char* kDepressInfoHeader =
    "Loop# Depression# Exterior/Interior Outlet_X Outlet_Y Outlet_Z Maximum_depth "
    "Depression_size Catchment_area Volume Drains_to Nested_in";

// The file's text: the header, then one line a depression id 1 .. n of the
// thirteen columns joined by single blanks, CR LF after every line.
std::string depressInfoText(const DepressInfoTable& matrixDepressInfo);

// The ".dif" beside the images: the working directory, the DEM's base name
// (the file name of `asciiDEM` less its ".dep"), ".dif".
std::filesystem::path depressInfoPath(const std::filesystem::path& asciiDEM);

// Writes the file of the table in one go, atomically. A failed write leaves
// an older file as it was, says "The file <path> could not be written."
// (exclamation, "An Error Has Occurred") and returns false.
bool printDepressInfoFile(const DepressInfoTable& matrixDepressInfo,
                          const std::filesystem::path& asciiDEM);

// A value of columns 11 to 13 of a file line: a number (an id, -999 or 0),
// "exterior" or "N/A".
struct DifLink {
    enum class Kind : std::uint8_t { Number, Exterior, NotApplicable };
    Kind kind = Kind::Number;
    double value = 0;  // for Number
    bool operator==(const DifLink&) const = default;
};

// One depression line of a file, by its thirteen columns.
struct DifLine {
    double nestingLevel = 0;      // column 1
    double depressionId = 0;      // column 2
    EdgeType edgeType{};          // column 3
    double outletRow = 0;         // column 4
    double outletColumn = 0;      // column 5
    double outletElevation = 0;   // column 6
    double maxDepth = 0;          // column 7
    double depressionArea = 0;    // column 8
    double watershedArea = 0;     // column 9
    double depressionVolume = 0;  // column 10
    DifLink drainsToFirstOrder;   // column 11
    DifLink drainsTo;             // column 12
    DifLink nestedIn;             // column 13 (a number or "N/A")
};

// Reads a file written by printDepressInfoFile: counts its lines (header
// included) into `lineNum` and fills `matrixDepressInfo` with lines
// 1 .. lineNum - 1 (entry 0 unused, entry r the r-th depression line).
// Every line is checked: 13 tokens separated by single blanks, finite
// numbers in columns 1, 2 and 4 to 10, column 2 the line's own row,
// "interior" or "exterior" in column 3, columns 7 to 10 (maximum depth,
// depression size, catchment area, volume) 0 or more, in columns 11 and 12
// "exterior", "N/A", 0, -999 or the id of another depression of the file,
// in column 13 "N/A" or the id of another depression of the file. A file
// that cannot be opened, has no header line or breaks the form shows "Line
// <n> of <file> could not be read." (exclamation, "An Error Has Occurred")
// and returns false.
bool prepareInfoFile(const std::filesystem::path& infoFile, std::vector<DifLine>& matrixDepressInfo,
                     int& lineNum);

}  // namespace kuv
