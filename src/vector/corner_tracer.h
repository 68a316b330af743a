#pragma once
// The corner tracer of the raster-to-vector tools: a walk along cell sides
// with its vertices on cell corners, shared by contour lines and region
// polygons, and the line treatments around it (smoothing, thinning, the
// conversion of cell positions to map offsets).
//
// Positions are in cell units: x counts columns, y rows, a cell's centre at
// whole numbers and its corners at halves, row 1 the northern row. The
// walk remembers every cell side it has run along (one byte of marks a
// cell), so that no side lies on two lines and every boundary side gets
// its line.

#include <cstdint>
#include <vector>

#include "raster/grid.h"
#include "raster/image_header.h"
#include "vector/vector_file.h"

namespace kuv {

// Cell sides, as bits of a cell's mark byte.
enum CellSide : std::uint8_t { kSideEast = 1, kSideSouth = 2, kSideWest = 4, kSideNorth = 8 };

// The sides already run along, one byte a cell of a bordered grid.
class SideMarks {
  public:
    SideMarks(int cols, int rows)
        : width_(cols + 2), marks_(static_cast<std::size_t>(cols + 2) * (rows + 2), 0) {}
    bool marked(int c, int r, CellSide side) const { return (marks_[at(c, r)] & side) != 0; }
    void mark(int c, int r, CellSide side) { marks_[at(c, r)] |= side; }

  private:
    std::size_t at(int c, int r) const {
        return static_cast<std::size_t>(r) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(c);
    }
    int width_;
    std::vector<std::uint8_t> marks_;
};

enum class TraceRules {
    // Lines between a value and lower cells; a higher cell (the ring is
    // higher than every value) stops the line.
    Contour,
    // Rings around cells of equal value; every other cell, and the ring,
    // is outside.
    Region,
};

// Whether the cell's side faces a cell that starts a line under the rules:
// for contours a lower cell, for regions a cell of another value or the
// ring.
bool startsLine(const BorderedGrid& grid, TraceRules rules, int c, int r, CellSide side);

// Traces the line that begins along `side` of cell (c, r), whose value is
// the line's value, marking each side it runs along. The vertices go into
// `line` (cleared first). True when the line came back to its first vertex.
// A line ends when it closes, when no step applies, when its next side is
// marked already or (contours) when a higher cell lies across its next
// side; the number of cell sides bounds it.
bool traceLine(const BorderedGrid& grid, TraceRules rules, SideMarks& marks, int c, int r,
               CellSide side, std::vector<VectorVertex>& line);

// Smoothing of an open line of more than 5 vertices: the first and last
// vertex stay, the second and the last but one take weights 11, 17, 11, 3
// over 42, the rest 3, 11, 17, 11, 3 over 45, all from the unsmoothed line.
void smoothOpenLine(std::vector<VectorVertex>& line);
// Smoothing of a ring of more than 5 vertices (the last a copy of the
// first): weights 3, 11, 17, 11, 3 over 45 wrapping around the ring; the
// last vertex becomes a copy of the smoothed first.
void smoothClosedRing(std::vector<VectorVertex>& ring);
// Drops the vertices on straight runs: a vertex stays when the slope from
// the last kept vertex to it differs from the slope to the next vertex
// (single precision, 99999 for a vertical run). The first and last stay.
void thinLine(std::vector<VectorVertex>& line);

// The conversion of cell positions to offsets from the south-west corner of
// the header's extent.
class CellToOffset {
  public:
    explicit CellToOffset(const ImageHeader& header);
    // In double precision, each offset stored in single precision (contour
    // lines and stream lines).
    VectorVertex contour(VectorVertex p) const;
    // As the polygons round: the northing is rounded to single precision
    // before the south edge is subtracted.
    VectorVertex polygon(VectorVertex p) const;
    void convertContour(std::vector<VectorVertex>& line) const;
    void convertPolygon(std::vector<VectorVertex>& line) const;

  private:
    double minX_, minY_, width_, height_, halfRes_;
    int cols_, rows_;
};

}  // namespace kuv
