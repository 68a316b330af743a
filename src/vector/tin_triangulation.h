#pragma once
// Triangulated irregular networks from the vertices of a vector file.
//
// Every vertex of every record of a .vtr becomes a point whose elevation is
// its record's value, in file order, duplicates included. The points are
// inserted one after another into a triangulation that starts from one
// enclosing super-triangle (Bowyer-Watson): the triangles whose
// circumcircle holds the new point are removed (in list order, each
// replaced by the list's last triangle), the edges they do not share are
// joined to the point, and at the end every triangle that touches the
// super-triangle is dropped. The circle test is the tolerant one of
// pointInCircumcircle, and the triangle list that comes out depends on the
// exact order of that list discipline, so the fast insertion here finds
// exactly the triangles a scan of the whole list would find and replays the
// scan's order.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "raster/step_hooks.h"

namespace kuv {

struct TINVertex {
    double x = 0.0;  // as stored in the vector file: relative to its lower-left corner
    double y = 0.0;
    double z = 0.0;  // the value of the vertex's record
};

struct IndexedTriangle {
    std::int32_t corner1 = 0;  // indices into vertexList; 0 names no point
    std::int32_t corner2 = 0;
    std::int32_t corner3 = 0;
    bool operator==(const IndexedTriangle&) const = default;
};

// One triangulation: the points (index 0 unused, 1..pointCount the points,
// pointCount + 1..pointCount + 3 the super-triangle once triangulated) and
// the triangles kept (index 0 unused, 1..triangleCount).
struct TinTriangulation {
    std::vector<TINVertex> vertexList;
    std::size_t pointCount = 0;
    std::vector<IndexedTriangle> triangleList;
    std::int32_t triangleCount = 0;
};

// The circle through three corners as the circle test computes it; `level`
// when the three corners are level (then no point is inside).
struct Circumcircle {
    double xc = 0.0;
    double yc = 0.0;
    double rsqr = 0.0;
    bool level = false;
};
Circumcircle circumcircleOf(double x1, double y1, double x2, double y2, double x3, double y3);
// True when (xp, yp) lies inside or on the circle.
bool insideCircumcircle(const Circumcircle& circle, double xp, double yp);

// True when (xp, yp) lies inside or on the circle through the three corners:
// corners level within 0.000001 give false; a corner pair level within
// 0.000001 fixes the centre's x at their middle; parallel bisectors divide
// by 0.00001; the radius is measured to the second corner.
bool pointInCircumcircle(double xp, double yp, double x1, double y1, double x2, double y2,
                         double x3, double y3);

// How the insertion finds the large circles, those whose box spans a good
// part of the points' extent: by the cell of their centre in a coarse grid,
// or by the way the points have gone since each circle was last tested (a
// circle a point lies well outside of cannot hold a later point until the
// points have travelled that far; this pays for points that come in line
// order, each near the last). Automatic chooses by the points' mean step.
// Every choice finds the same triangles.
enum class TinLargeCircles { Automatic, ByCell, ByTravel };

// Triangulates points 1..pointCount of tin.vertexList into tin.triangleList
// and returns the number of triangles kept (also in tin.triangleCount).
// Writes the super-triangle's corners behind the points. Reports the share
// of points inserted to `progress` (at most about a thousand times).
std::int32_t delaunayTriangulate(TinTriangulation& tin, std::size_t pointCount,
                                 TinLargeCircles largeCircles = TinLargeCircles::Automatic,
                                 const ProgressFn& progress = {});

// The super-triangle of the points 1..n, written into vertexList at n + 1,
// n + 2, n + 3 (lower left, top, lower right): 2·dmax about the middle of
// the points' bounding box, which is taken in single precision.
void placeSuperTriangle(TinTriangulation& tin, std::size_t n);
// Whether that super-triangle's corners lie within the single-precision
// range of the points' own coordinates. Points near that limit overflow the
// box's middle; a corner beyond it also means points so far apart that the
// circle tests, formed at the corners' scale (squares near 1e77), can no
// longer tell the near points apart, and the TIN would come out empty.
bool superTriangleFits(const TinTriangulation& tin, std::size_t n);

}  // namespace kuv
