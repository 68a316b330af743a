#pragma once
// General-value images of the older tools: grids indexed (row, column) of
// any numeric element type, rows 0..rows+1 and columns 0..cols+1.

#include <filesystem>
#include <functional>
#include <string_view>

#include "raster/grid.h"
#include "raster/image_header.h"

namespace kuv {

// Reads the data file into `grid` (every value × conversionFactor, the
// product formed in double precision and converted to T; an integer T
// rounds half to even and clamps to its range), then sets the ring to
// borderValue. The grid must have rows 0..rows+1 and columns 0..cols+1.
// A missing or short data file (or a grid of another size) shows
// "File not read." and returns false without touching the grid. Opens the
// data file read-only: never creates a file.
template <class T>
bool readLegacyImage(const std::filesystem::path& headerPath, LegacyGrid<T>& grid,
                     double borderValue, double conversionFactor, int rows, int cols);

// Writes the block rows firstRow..lastRow, columns firstCol..lastCol as a
// new image pair: "min:     " with the minimum in the grid's own precision
// (15 digits for double, 7 for float), "max:     " with the maximum as
// single-precision text, both over the finite cells (NaN and infinite cells
// are left out), lines 3 to 8 of the template, "data type:" TAB dataType;
// the cells are stored as single precision. The output-name check looks for
// + - * ( ). The caller's grid is kept. Atomic like writeImage; returns
// false after a message on failure.
template <class T>
bool writeLegacyImage(const HeaderTemplate& templ, const LegacyGrid<T>& grid,
                      std::filesystem::path& outHeader, int firstRow, int lastRow, int firstCol,
                      int lastCol, std::string_view dataType = "float");

// The legacy writer in two halves, for writing from a worker thread, which
// must not show a message: prepareLegacyOutputName makes the name check
// (with its warnings) and the ".dep" ending on the calling thread;
// writeLegacyImageQuietly then writes the same pair as writeLegacyImage to
// that name and shows nothing, handing back what went wrong, which
// reportLegacyWriteFault shows on the calling thread as writeLegacyImage
// would have.
enum class LegacyWriteFault { None, Template, Write };
void prepareLegacyOutputName(std::filesystem::path& outHeader);
template <class T>
LegacyWriteFault writeLegacyImageQuietly(const HeaderTemplate& templ, const LegacyGrid<T>& grid,
                                         const std::filesystem::path& outHeader, int firstRow,
                                         int lastRow, int firstCol, int lastCol,
                                         std::string_view dataType);
void reportLegacyWriteFault(LegacyWriteFault fault, const std::filesystem::path& templateHeader,
                            const std::filesystem::path& outHeader);

// The same for a single-precision grid whose cells are double-precision
// results rounded to single: the header's minimum is `exactMinimum`, the
// finite minimum of the unrounded results, at 15 digits, as the writer gives
// it for a double grid (the maximum is single-precision text either way).
// A block without a finite cell gets the 9999999 starting value as usual.
bool writeLegacyImageRounded(const HeaderTemplate& templ, const LegacyGrid<float>& grid,
                             std::filesystem::path& outHeader, int firstRow, int lastRow,
                             int firstCol, int lastCol, double exactMinimum,
                             std::string_view dataType = "float");

// The rounded writer for an image made a strip of rows at a time and never
// held whole: rows first..end-1 (0 first) of the `rows` × `cols` cells are
// made by makeRows(first, end, out) into `out` (cols values a row, one row
// after another) for strips of up to `stripRows` rows, each strip's rows
// over the cores (makeRows must not call the host), and written once the
// strip is done; rowsDone(end) follows each strip on the calling thread.
// exactMinimum() is asked once every row is made. The name check, the
// template, the header and the bytes are writeLegacyImageRounded's for a
// grid holding those rows. A makeRows that gives false (a failed read)
// stops the write: nothing is replaced, no message is shown (the caller
// says why) and the call returns false.
bool writeLegacyRowsRounded(const HeaderTemplate& templ, std::filesystem::path& outHeader, int rows,
                            int cols, int stripRows,
                            const std::function<bool(int first, int end, float* out)>& makeRows,
                            const std::function<void(int end)>& rowsDone,
                            const std::function<double()>& exactMinimum,
                            std::string_view dataType = "float");

extern template bool readLegacyImage<double>(const std::filesystem::path&, LegacyGrid<double>&,
                                             double, double, int, int);
extern template bool readLegacyImage<float>(const std::filesystem::path&, LegacyGrid<float>&,
                                            double, double, int, int);
extern template bool readLegacyImage<int>(const std::filesystem::path&, LegacyGrid<int>&, double,
                                          double, int, int);
extern template bool writeLegacyImage<double>(const HeaderTemplate&, const LegacyGrid<double>&,
                                              std::filesystem::path&, int, int, int, int,
                                              std::string_view);
extern template bool writeLegacyImage<float>(const HeaderTemplate&, const LegacyGrid<float>&,
                                             std::filesystem::path&, int, int, int, int,
                                             std::string_view);
extern template LegacyWriteFault writeLegacyImageQuietly<int>(const HeaderTemplate&,
                                                              const LegacyGrid<int>&,
                                                              const std::filesystem::path&, int,
                                                              int, int, int, std::string_view);
extern template bool writeLegacyImage<int>(const HeaderTemplate&, const LegacyGrid<int>&,
                                           std::filesystem::path&, int, int, int, int,
                                           std::string_view);

}  // namespace kuv
