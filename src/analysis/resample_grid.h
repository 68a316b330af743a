#pragma once
// Resampling one image onto the cell grid of another: nearest neighbour,
// bilinear interpolation or cubic convolution.

#include <functional>
#include <memory>

#include "raster/grid.h"
#include "raster/image_header.h"

namespace kuv {

enum class ResampleMethod { Nearest, Bilinear, Cubic };

// Fills the interior of `destination` (a bordered grid of the destination
// image) from `source` (a bordered grid with the 999999 ring). Cell sizes
// are W / cols and H / rows on both images; the centre of destination
// column j, row i (0-based) lies at x = xmin + cx·(j + 0.5), y = ymax −
// cy·(i + 0.5). A centre outside the source's extent (on its edge counts as
// inside) keeps the destination's value; any other takes the method's
// value at px = (x − xmin_s) / cx_s − 0.5, py = (ymax_s − y) / cy_s − 0.5
// (source cells from the centre of column and row 0), formed so that a grid
// resampled onto itself has px = j exactly:
//   Nearest: the cell at the half-even rounded, clamped position, as stored;
//   Bilinear: px and py clamped, the 2 × 2 block of the case table around
//     the nearest cell, ring and 999999 values replaced by the nearest
//     cell's, weighted in double;
//   Cubic: px and py clamped, the 4 × 4 cells around floor(px), floor(py)
//     with the a = −1 kernel in two passes in double, cells outside the
//     image and 999999 values replaced by the value at (floor(px),
//     floor(py)); the cells are read through the bounds test rather than a
//     padded copy.
// The cells are visited in bands of columns, each band row by row (the
// order changes no value), the bands split over speed::threadCount()
// threads (the same bits with any count); `columnDone` (column, columns)
// follows each band with its last column, in order, on the calling thread.
void resampleGrid(const BorderedGrid& source, const ImageHeader& sourceHeader,
                  BorderedGrid& destination, const ImageHeader& destinationHeader,
                  ResampleMethod method,
                  const std::function<void(int column, int columns)>& columnDone = {});

// The same cells a destination row at a time, for a run that writes the rows
// as they are made and never holds the destination whole: fillRow(i, row)
// gives the cells of destination row i (0-based) that resampleGrid sets,
// bit for bit, and leaves the others (the centres outside the source's
// extent: every cell of a row outside, and the cells of the columns
// outside). The positions, weights and cell tables are worked out once, by
// the constructor; fillRow may be called for different rows on several
// threads at once. `source` must outlive the object.
class ResampleRows {
  public:
    ResampleRows(const BorderedGrid& source, const ImageHeader& sourceHeader,
                 const ImageHeader& destinationHeader, ResampleMethod method);
    ~ResampleRows();
    ResampleRows(const ResampleRows&) = delete;
    ResampleRows& operator=(const ResampleRows&) = delete;

    // Whether the centres of destination row i, or of column j, lie within
    // the source's extent along that axis.
    bool rowInside(int i) const;
    bool columnInside(int j) const;
    // Sets the cells of row i whose row and column are both inside; `row`
    // holds the destination's cols values.
    void fillRow(int i, float* row) const;

    struct Tables;

  private:
    std::unique_ptr<const Tables> tables_;
};

}  // namespace kuv
