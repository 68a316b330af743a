#pragma once
// Reading images into bordered grids and writing grids back as image pairs.

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "raster/grid.h"
#include "raster/image_header.h"
#include "raster/ring_value.h"

namespace kuv {

// Multipliers of the elevation-unit options of the DEM dialogs.
inline constexpr double kMeters = 1.0;
inline constexpr double kDecimeters = 0.1;
inline constexpr double kCentimeters = 0.01;
inline constexpr double kFeet = 0.305;

// Fills the interior of `grid` (allocated by the caller to columns
// colLo..colHi and rows rowLo..rowHi, cols == colHi - colLo - 1) from the
// image's data file, multiplying every value by conversionFactor (the
// product rounded to single precision; a factor of 1 keeps the file's bits),
// then sets the ring to borderValue.
// Rows go straight from the file into the grid (no image-sized scratch).
// Strips of rows are read on the cores (speed::threadCount()); messages
// come from the calling thread.
// A data file that is missing, unreadable or not exactly 4 × rows × cols
// bytes long, or a grid whose bounds do not match cols, shows "File not read."
// (no icon, "An Error Has Occurred"), leaves the grid as it was and returns
// false. (An I/O error in the middle of a file of the right length also
// returns false after the message, with the rows read by then stored.)
bool readImage(const std::filesystem::path& headerPath, BorderedGrid& grid, int rowLo, int rowHi,
               int colLo, int colHi, int cols, float borderValue, double conversionFactor);
// True when the header's data file (dataPathOf) is a regular file of
// exactly 4 × rows × cols bytes, the only data file readImage reads. A
// reader checks it before it makes a grid of the header's size, so that a
// header claiming more than its data file holds is refused before memory
// for it is taken. No message is shown.
bool dataFileFits(const std::filesystem::path& headerPath, long long rows, long long cols);
// The same over the grid's own bounds.
bool readImage(const std::filesystem::path& headerPath, BorderedGrid& grid, float borderValue,
               double conversionFactor = 1.0);

// The output-name check: each of the characters found in the file-name part
// of `outHeader` shows one "Warning" box ("Inappropriate character in file
// name. File name has been changed.") and is replaced by "_". The folder
// part is left as it is. `characters` is the set to look for, in order.
void checkOutputName(std::filesystem::path& outHeader, std::string_view characters);
inline constexpr std::string_view kImageNameCharacters = "+-*/()',";
inline constexpr std::string_view kLegacyNameCharacters = "+-*()";

enum class WriteMode { WholeArray = 0, Block = 1 };

// Writes a block of a bordered grid as a new image pair (block mode): the
// header takes "min:     " / "max:     " lines with the block's minimum and
// maximum over its finite cells (NaN and infinite cells are left out), lines 3 to 8 of
// the template and "data type:" TAB dataType; the data file holds exactly the block. The grid
// is released. `outHeader` is corrected by the output-name check and made to end in
// ".dep" in lower case (appended when missing; "dem.DEP" becomes "dem.dep",
// so its data file is "dem.kuv"), and handed back. The pair is written
// under temporary names and renamed into place, so a failed write leaves an
// existing pair as it was; a template given as a path is read first, so the
// output may name the template.
// Returns false (after a message) when the template gives no lines or the
// pair cannot be written.
bool writeImage(const HeaderTemplate& templ, BorderedGrid&& grid, std::filesystem::path& outHeader,
                int firstRow, int lastRow, int firstCol, int lastCol,
                std::string_view dataType = "float");

// Block mode from rows made as they are written: the image of `rows` × `cols`
// cells whose row r (0 first) is the `cols` values at rowAt(r), valid until
// the next call. The header, the name check, the template, the pair rule and
// the messages are writeImage's for a block holding those rows. Once the name
// and the template are settled, `alongside` (when given) runs while the pair
// is written, on this thread or another: it must not call the host, nor
// throw; the messages come after both are done. A row of nullptr stops the
// write: nothing is replaced, no message is shown (the caller says why) and
// the call returns false.
bool writeImageRows(const HeaderTemplate& templ, std::filesystem::path& outHeader, int rows,
                    int cols, const std::function<const float*(int row)>& rowAt,
                    std::string_view dataType = "float",
                    const std::function<void()>& alongside = {});

// The template's lines 3 to 8; when it gives none, shows the writer's
// message for `outHeader` ("The header file ... could not be read, so the
// image ... was not written.") and gives no value.
std::optional<HeaderLines> readTemplate(const HeaderTemplate& templ,
                                        const std::filesystem::path& outHeader);

// Whole-array mode: writes a ring-less array (columns 1..cols, rows 1..rows)
// whole, with "min:" TAB / "max:" TAB lines; the block bounds only the
// minimum and maximum. The array is not changed.
bool writeImageWhole(const HeaderTemplate& templ, const BorderedGrid& array,
                     std::filesystem::path& outHeader, int firstRow, int lastRow, int firstCol,
                     int lastCol, std::string_view dataType = "float");

// Header lines 3 to 8 as "key" TAB "value": the edges as the general
// decimal text of the double, cols and rows as whole numbers.
HeaderLines headerLines(double north, double south, double east, double west, int cols, int rows);

// Whole-array mode with the header's edges given in place of a template: the
// ring-less array (columns 1..cols, rows 1..rows) written whole, "min:" TAB
// and "max:" TAB from the data, then "north:", "south:", "east:", "west:"
// (15 significant digits), "cols:", "rows:" and "data type:", each with a
// TAB, CR LF; the bytes writeImageWhole writes from such an eight-line
// template. The output-name check applies to `outHeader`.
bool writeImageWithExtent(std::filesystem::path& outHeader, const BorderedGrid& array, double north,
                          double south, double east, double west,
                          std::string_view dataType = "float");

}  // namespace kuv
