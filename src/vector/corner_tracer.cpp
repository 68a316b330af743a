/*
 * Follows the sides between cells of one value and their neighbours, corner by corner, and turns
 * the vertex lists into smoothed, thinned and map-scaled lines. startsLine tells whether a cell
 * side can begin a line; traceLine walks on from such a side and records its path in the caller's
 * SideMarks, which also stop later traces that share them. Smoothing, thinning and conversion
 * rewrite a list in place. Conversion expects cell coordinates and leaves offsets from the image's
 * lower-left corner, so a list must go through it only once.
 */
#include "vector/corner_tracer.h"

#include <cmath>

namespace kuv {

namespace {

enum class Cls : std::uint8_t { Lower, Equal, Higher };

// Direction codes of a step: 1 south, 2 west, 3 north, 4 east.
enum Dir : int { kNone = 0, kSouth = 1, kWest = 2, kNorth = 3, kEast = 4 };

// One trace's view of the grid: z is the start cell's value, and other cells are judged against it
// by exact float comparison.
struct Walk {
    const BorderedGrid& grid;
    TraceRules rules;
    float z;
    int cols, rows;

    // The ring is known by its index: higher than every value for contours,
    // outside for regions, whatever value it holds.
    Cls classify(int c, int r) const {
        // Tested before the grid is read, so ring values never matter. As Higher, the ring stops a
        // contour at the data edge; as Lower, it lets a region's outline run along that edge.
        if (c <= 0 || r <= 0 || c > cols || r > rows)
            return rules == TraceRules::Contour ? Cls::Higher : Cls::Lower;
        const float v = grid(c, r);
        if (v == z) return Cls::Equal;
        // Regions only ask whether values match, so a larger value is outside too and Higher never
        // arises under these rules.
        if (rules == TraceRules::Region) return Cls::Lower;
        return v < z ? Cls::Lower : Cls::Higher;
    }
};

// Corner (i, j) is the point x = i + 0.5, y = j + 0.5; its four cells are
// NW (i, j), NE (i + 1, j), SW (i, j + 1) and SE (i + 1, j + 1).
struct StepSides {
    int c1, r1;
    CellSide s1;  // the first cell beside the step and the side it shows
    int c2, r2;
    CellSide s2;
};

// Gives the two cells that a step from corner (i, j) runs between. North from corner (2, 3) passes
// between the east side of cell (2, 3) and the west side of cell (3, 3).
StepSides stepSides(int i, int j, int d) {
    switch (d) {
        case kNorth:
            return {i, j, kSideEast, i + 1, j, kSideWest};
        case kEast:
            return {i + 1, j, kSideSouth, i + 1, j + 1, kSideNorth};
        case kSouth:
            return {i, j + 1, kSideEast, i + 1, j + 1, kSideWest};
        default:
            return {i, j, kSideSouth, i, j + 1, kSideNorth};  // west
    }
}

void move(int& i, int& j, int d) {
    switch (d) {
        case kNorth:
            --j;
            break;
        case kEast:
            ++i;
            break;
        case kSouth:
            ++j;
            break;
        default:
            --i;
            break;
    }
}

VectorVertex cornerPoint(int i, int j) {
    return {static_cast<float>(i) + 0.5f, static_cast<float>(j) + 0.5f};
}

int neighbourOffsetC(CellSide side) {
    return side == kSideEast ? 1 : side == kSideWest ? -1 : 0;
}
int neighbourOffsetR(CellSide side) {
    return side == kSideSouth ? 1 : side == kSideNorth ? -1 : 0;
}

}  // namespace

// For contours only a strictly lower neighbour counts, so between cells of 10 and 20 a line can
// start from the 20 but not from the 10. Regions accept any differing neighbour, the ring
// included.
bool startsLine(const BorderedGrid& grid, TraceRules rules, int c, int r, CellSide side) {
    const Walk w{grid, rules, grid(c, r), grid.cols(), grid.rows()};
    const Cls n = w.classify(c + neighbourOffsetC(side), r + neighbourOffsetR(side));
    return rules == TraceRules::Contour ? n == Cls::Lower : n != Cls::Equal;
}

// Returns true when the line is back at its first corner, whose point then also ends the list, and
// false when it stops open; the vertices gathered so far stay in the list either way. The first
// side is taken as given: neither startsLine nor its mark is checked here.
bool traceLine(const BorderedGrid& grid, TraceRules rules, SideMarks& marks, int c, int r,
               CellSide side, std::vector<VectorVertex>& line) {
    const Walk w{grid, rules, grid(c, r), grid.cols(), grid.rows()};
    line.clear();
    // The first edge: its first corner and its direction.
    int i = 0, j = 0, d = kSouth;
    // Vertical sides run south and horizontal ones east, so the start cell may lie on either hand
    // of the line. The east side of cell (3, 2) goes from point (3.5, 1.5) to (3.5, 2.5).
    switch (side) {
        case kSideEast:
            i = c, j = r - 1, d = kSouth;
            break;
        case kSideSouth:
            i = c - 1, j = r, d = kEast;
            break;
        case kSideWest:
            i = c - 1, j = r - 1, d = kSouth;
            break;
        case kSideNorth:
            i = c - 1, j = r - 1, d = kEast;
            break;
    }
    const int firstI = i, firstJ = j;
    line.push_back(cornerPoint(i, j));
    marks.mark(c, r, side);
    move(i, j, d);
    line.push_back(cornerPoint(i, j));

    // Every step runs along a side not run along before, so the number of
    // sides bounds a trace.
    const std::size_t bound = 4u * static_cast<std::size_t>(w.cols + 2) * (w.rows + 2) + 2;
    while (line.size() < bound) {
        if (i == firstI && j == firstJ) return true;
        const Cls nw = w.classify(i, j), ne = w.classify(i + 1, j);
        const Cls sw = w.classify(i, j + 1), se = w.classify(i + 1, j + 1);
        const bool inNW = nw == Cls::Equal, inNE = ne == Cls::Equal;
        const bool inSW = sw == Cls::Equal, inSE = se == Cls::Equal;
        // The tests on d below bar the way back along the side just run; where several sides
        // remain, the order north, east, south, west decides.
        int next = kNone;
        bool saddle = false;
        // Two matching cells touch only at this corner, so four sides meet. Arriving south beside
        // NE, turn[kSouth] gives east, which stays beside NE and does not cross over to SW.
        if (inNE && inSW && nw == Cls::Lower && se == Cls::Lower) {
            // Turn around the cell the line arrived along.
            static constexpr int turn[5] = {kNone, kEast, kNorth, kWest, kSouth};
            next = turn[d];
            saddle = true;
        } else if (inNW && inSE && ne == Cls::Lower && sw == Cls::Lower) {
            static constexpr int turn[5] = {kNone, kWest, kSouth, kEast, kNorth};
            next = turn[d];
            saddle = true;
        } else if (d != kSouth && inNW != inNE) {
            next = kNorth;
        } else if (d != kWest && inNE != inSE) {
            next = kEast;
        } else if (d != kNorth && inSE != inSW) {
            next = kSouth;
        } else if (d != kEast && inSW != inNW) {
            next = kWest;
        }
        if (next == kNone) return false;

        // A side is looked up and marked under its matching cell, as the first side was, so it has
        // one key whichever way it is run.
        const StepSides s = stepSides(i, j, next);
        const bool firstIn = w.classify(s.c1, s.r1) == Cls::Equal;
        const int inC = firstIn ? s.c1 : s.c2, inR = firstIn ? s.r1 : s.r2;
        const CellSide inSide = firstIn ? s.s1 : s.s2;
        if (!saddle) {
            // A contour ends where the cell across is higher. At a saddle both other cells are
            // already known to be Lower.
            const Cls across = w.classify(firstIn ? s.c2 : s.c1, firstIn ? s.r2 : s.r1);
            if (across == Cls::Higher) return false;
        }
        if (marks.marked(inC, inR, inSide)) return false;
        marks.mark(inC, inR, inSide);
        d = next;
        move(i, j, d);
        line.push_back(cornerPoint(i, j));
    }
    return i == firstI && j == firstJ;
}

// Weighted mean over five points, 3-11-17-11-3 over 45; the second and second-last points lack one
// neighbour and use four weights over 42. Both end points stay fixed, and lines of five points or
// fewer are unchanged. Sums read the copy p, so smoothed values never feed later ones.
void smoothOpenLine(std::vector<VectorVertex>& line) {
    const std::size_t n = line.size();
    if (n <= 5) return;
    const std::vector<VectorVertex> p = line;
    auto five = [&](std::size_t k, auto get) {
        return static_cast<float>(3.0 / 45.0 * get(p[k - 2]) + 11.0 / 45.0 * get(p[k - 1]) +
                                  17.0 / 45.0 * get(p[k]) + 11.0 / 45.0 * get(p[k + 1]) +
                                  3.0 / 45.0 * get(p[k + 2]));
    };
    auto gx = [](const VectorVertex& v) { return static_cast<double>(v.x); };
    auto gy = [](const VectorVertex& v) { return static_cast<double>(v.y); };
    auto headOf = [&](auto get) {
        return static_cast<float>(11.0 / 42.0 * get(p[0]) + 17.0 / 42.0 * get(p[1]) +
                                  11.0 / 42.0 * get(p[2]) + 3.0 / 42.0 * get(p[3]));
    };
    auto tailOf = [&](auto get) {
        return static_cast<float>(3.0 / 42.0 * get(p[n - 4]) + 11.0 / 42.0 * get(p[n - 3]) +
                                  17.0 / 42.0 * get(p[n - 2]) + 11.0 / 42.0 * get(p[n - 1]));
    };
    line[1] = {headOf(gx), headOf(gy)};
    for (std::size_t k = 2; k + 2 < n; ++k) line[k] = {five(k, gx), five(k, gy)};
    line[n - 2] = {tailOf(gx), tailOf(gy)};
}

void smoothClosedRing(std::vector<VectorVertex>& ring) {
    const std::size_t n = ring.size();
    if (n <= 5) return;
    const std::vector<VectorVertex> p = ring;
    const std::size_t m = n - 1;  // distinct vertices; p[m] repeats p[0]
    // Wraps an index around the ring; adding mm handles the negative remainder, so with m = 8
    // index -2 gives 6.
    auto at = [&](std::ptrdiff_t k) -> const VectorVertex& {
        const std::ptrdiff_t mm = static_cast<std::ptrdiff_t>(m);
        return p[static_cast<std::size_t>(((k % mm) + mm) % mm)];
    };
    for (std::size_t k = 0; k < m; ++k) {
        const auto i = static_cast<std::ptrdiff_t>(k);
        const VectorVertex &a = at(i - 2), &b = at(i - 1), &c = at(i), &d = at(i + 1),
                           &e = at(i + 2);
        ring[k].x = static_cast<float>(3.0 / 45.0 * a.x + 11.0 / 45.0 * b.x + 17.0 / 45.0 * c.x +
                                       11.0 / 45.0 * d.x + 3.0 / 45.0 * e.x);
        ring[k].y = static_cast<float>(3.0 / 45.0 * a.y + 11.0 / 45.0 * b.y + 17.0 / 45.0 * c.y +
                                       11.0 / 45.0 * d.y + 3.0 / 45.0 * e.y);
    }
    // The repeated last vertex must follow the moved first one, or the ring would no longer close.
    ring[m] = ring[0];
}

// Drops points in line with the last kept point and the next one. From (0.5, 0.5), (1.5, 0.5),
// (2.5, 0.5), (2.5, 1.5) the second goes, as both slopes are 0; the third stays, as 0 differs from
// 0.5. Both ends are kept.
void thinLine(std::vector<VectorVertex>& line) {
    const std::size_t n = line.size();
    if (n <= 2) return;
    auto slope = [](const VectorVertex& anchor, const VectorVertex& a) {
        // Stands for a vertical slope and avoids dividing by zero.
        if (a.x == anchor.x) return 99999.0f;
        return (anchor.y - a.y) / (anchor.x - a.x);
    };
    std::size_t kept = 1;
    VectorVertex anchor = line[0];
    for (std::size_t k = 1; k + 1 < n; ++k) {
        if (slope(anchor, line[k]) != slope(anchor, line[k + 1])) {
            anchor = line[k];
            line[kept++] = line[k];
        }
    }
    line[kept++] = line[n - 1];
    line.resize(kept);
}

CellToOffset::CellToOffset(const ImageHeader& header)
    : minX_(header.east < header.west ? header.east : header.west),
      minY_(header.north < header.south ? header.north : header.south),
      width_(std::fabs(header.east - header.west)),
      height_(std::fabs(header.north - header.south)),
      halfRes_(static_cast<double>(header.gridRes) / 2.0),
      cols_(header.cols),
      rows_(header.rows) {}

// Row numbers grow southward but Y grows northward, hence 1 - p.y / rows. With 10 rows over a
// height of 100 and a cell size of 10, y = 0.5 gives 95 + 5 = 100, the north edge.
VectorVertex CellToOffset::contour(VectorVertex p) const {
    const double X = minX_ + width_ * p.x / cols_ - halfRes_;
    const double Y = minY_ + height_ * (1.0 - p.y / static_cast<double>(rows_)) + halfRes_;
    return {static_cast<float>(X - minX_), static_cast<float>(Y - minY_)};
}

// Unlike in contour, Y is rounded to single before minY_ is taken off, so the same point can get a
// slightly different offset from the two methods.
VectorVertex CellToOffset::polygon(VectorVertex p) const {
    const double X = minX_ + p.x * width_ / cols_ - halfRes_;
    const float Y =
        static_cast<float>(minY_ + (1.0 - p.y / static_cast<double>(rows_)) * height_ + halfRes_);
    return {static_cast<float>(X - minX_), static_cast<float>(static_cast<double>(Y) - minY_)};
}

void CellToOffset::convertContour(std::vector<VectorVertex>& line) const {
    for (VectorVertex& v : line) v = contour(v);
}

void CellToOffset::convertPolygon(std::vector<VectorVertex>& line) const {
    for (VectorVertex& v : line) v = polygon(v);
}

}  // namespace kuv
