/*
 * Works on elevation grids whose data cells run from 1 to cols and 1 to rows inside a one-cell
 * ring, so neighbour loops can read index 0 and n+1 without a bounds test. It fills depressions,
 * gives flats a slight slope, numbers pits and cuts breaches through their rims. The filling and
 * flat routines share eight scan orders and cycle through them until a scan changes nothing. The
 * pit-based loops share one chain: slope the flats of a copy, take D8 codes from it, number the
 * pits, spread them to watersheds, find pour points, then change the elevations. They repeat it
 * until no pits remain or the pit count equals that of the pass before.
 */
#include "oracles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "raster/d8_pointer.h"
#include "raster/neighbours.h"

namespace kuv::oracle {

namespace {

// Neighbours in the order north-east, east, south-east, south, south-west,
// west, north-west, north.
using d8::dc;
using d8::dr;

// Bounds are inclusive and the steps are +1 or -1. With colsFirst the column is the inner loop, so
// a row is finished before the next one starts; otherwise a column is finished first.
struct Order {
    int stRow, endRow, stepRow, stCol, endCol, stepCol;
    bool colsFirst;
};
// Pairs the four starting corners with the two loop nestings, so a value can spread along a whole
// line within one scan whichever way it has to travel. Order 8 is the default branch, so callers
// must wrap 9 back to 1 themselves.
Order orderFor(int m, int cols, int rows) {
    switch (m) {
        case 1:
            return {1, rows, 1, 1, cols, 1, true};
        case 2:
            return {rows, 1, -1, cols, 1, -1, false};
        case 3:
            return {rows, 1, -1, 1, cols, 1, true};
        case 4:
            return {1, rows, 1, cols, 1, -1, false};
        case 5:
            return {1, rows, 1, 1, cols, 1, false};
        case 6:
            return {1, rows, 1, cols, 1, -1, true};
        case 7:
            return {rows, 1, -1, 1, cols, 1, false};
        default:
            return {rows, 1, -1, cols, 1, -1, true};
    }
}
// The end is inclusive in both directions, so the test flips with the sign of the step: a scan
// from 5 down to 1 runs while v >= 1.
bool within(int v, int end, int step) {
    return step > 0 ? v <= end : v >= end;
}

// Calls visit(column, row) for the data cells and leaves out the ring. Writes made by one visit
// are seen by later visits of the same scan, which is what lets values travel far in one go.
template <class Visit>
void scanCells(const Order& o, Visit&& visit) {
    if (o.colsFirst) {
        for (int r = o.stRow; within(r, o.endRow, o.stepRow); r += o.stepRow)
            for (int c = o.stCol; within(c, o.endCol, o.stepCol); c += o.stepCol) visit(c, r);
    } else {
        for (int c = o.stCol; within(c, o.endCol, o.stepCol); c += o.stepCol)
            for (int r = o.stRow; within(r, o.endRow, o.stepRow); r += o.stepRow) visit(c, r);
    }
}

// --- water surface ---------------------------------------------------------

struct WaterSurface {
    int cols, rows;
    // Z is the terrain, W the water level and F the eps steps gathered along the way to an outlet.
    // Keeping F apart from W leaves the filled surface exactly level until the two are added.
    BorderedGrid Z, W, F;
    float eps;
    bool changed = false;
    // Current recursion depth of fillDryUpward. Each call raises it and lowers it again, so it is
    // back at 0 between top-level calls.
    int depth = 0;

    bool inData(int c, int r) const { return c >= 1 && c <= cols && r >= 1 && r <= rows; }

    // Climbs from a settled cell to neighbours that are still unset and high enough to stay dry,
    // and gives them their own terrain height straight away instead of waiting for later scans.
    void fillDryUpward(int c, int r) {
        ++depth;
        // Bounds the stack use. A call beyond depth 1500 does nothing, and the cells it would have
        // reached keep 9999999 until a directional scan settles them.
        if (depth <= 1500) {
            for (int k = 0; k < 8; ++k) {
                const int qc = c + dc[k], qr = r + dr[k];
                if (!inData(qc, qr)) continue;
                // The exact comparison works because 9999999 is representable as a float and an
                // unset cell holds it unchanged. A settled cell fails the test, so the recursion
                // cannot enter it twice.
                if (W(qc, qr) == 9999999.0f && Z(qc, qr) >= W(c, r) + F(c, r) + eps) {
                    W(qc, qr) = Z(qc, qr);
                    F(qc, qr) = 0.0f;
                    changed = true;
                    fillDryUpward(qc, qr);
                }
            }
        }
        --depth;
    }

    // One sweep that lowers water towards the terrain. The flag is cleared first, so after the
    // call it tells whether this sweep alone changed anything, including the climbs it started.
    void fillDirectionalScan(const Order& o) {
        changed = false;
        scanCells(o, [&](int c, int r) {
            // Skips cells already down at the terrain. Edge cells start with W equal to Z and stop
            // here, so the cells that go on are interior ones and their neighbours all lie within
            // the data.
            if (!(W(c, r) > Z(c, r))) return;
            for (int k = 0; k < 8; ++k) {
                const float X = W(c + dc[k], r + dr[k]), Y = F(c + dc[k], r + dr[k]);
                // The terrain stands high enough above this neighbour to drain to it, so the cell
                // is dry and final. With Z = 12, X = 10, Y = 0.02 and eps = 0.01, 12 >= 10.03
                // gives W = 12 and F = 0. Its own higher neighbours may now be dry too, hence the
                // climb.
                if (Z(c, r) >= X + Y + eps) {
                    W(c, r) = Z(c, r);
                    F(c, r) = 0.0f;
                    changed = true;
                    fillDryUpward(c, r);
                    return;
                }
                // The cell stays under water but can drop to this neighbour's level. With X = 10,
                // Y = 0.02 and eps = 0.01 an unset cell gets W = 10 and F = 0.03. The loop goes
                // on, since a later neighbour with X = 9 and Y = 0 can still lower it to W = 9 and
                // F = 0.01.
                if (W(c, r) > X + Y + eps) {
                    W(c, r) = X;
                    F(c, r) = Y + eps;
                    changed = true;
                }
            }
        });
    }
};

}  // namespace

// Floods the whole interior, then drains it from the edges inwards until a sweep changes nothing.
// With addFlats the result carries the eps steps; without it, filled areas come out level. The
// ring of the result is the ring of dem.
BorderedGrid planchonDarboux(const BorderedGrid& dem, float epsilon, bool addFlats) {
    WaterSurface s;
    s.cols = dem.cols();
    s.rows = dem.rows();
    s.Z = dem;
    s.W = BorderedGrid::withRing(s.cols, s.rows, 0.0f);
    s.F = BorderedGrid::withRing(s.cols, s.rows, 0.0f);
    s.eps = epsilon;
    for (int r = 1; r <= s.rows; ++r)
        for (int c = 1; c <= s.cols; ++c) {
            // Edge cells are the outlets, so they start at terrain height, while the interior
            // starts at the unset level and can only be lowered from there.
            const bool edge = r == 1 || r == s.rows || c == 1 || c == s.cols;
            s.W(c, r) = edge ? s.Z(c, r) : 9999999.0f;
        }
    // Starts the climbs only after W is set for the whole grid, because they recognise unset cells
    // by their value. Slopes that rise from the edge are settled here, which saves sweeps.
    for (int r = 1; r <= s.rows; ++r)
        for (int c = 1; c <= s.cols; ++c)
            if (r == 1 || r == s.rows || c == 1 || c == s.cols) s.fillDryUpward(c, r);
    int m = 1;
    do {
        if (m == 9) m = 1;
        s.fillDirectionalScan(orderFor(m, s.cols, s.rows));
        ++m;
    } while (s.changed);
    BorderedGrid out = dem;
    for (int r = 1; r <= s.rows; ++r)
        for (int c = 1; c <= s.cols; ++c) out(c, r) = addFlats ? s.W(c, r) + s.F(c, r) : s.W(c, r);
    return out;
}

// --- flat fixing of the fill -------------------------------------------------

namespace {

// One sweep over a flat. A mark of 0 is an unresolved flat cell, a positive mark is the height to
// be added later, and -999 is a cell outside any flat. Unresolved cells take the lowest positive
// mark among equal neighbours plus inc, so marks grow with distance from an outlet.
void flatScanFix(BorderedGrid& marks, BorderedGrid& B, BorderedGrid& Z, const Order& o, float inc,
                 int& counter) {
    counter = 0;
    scanCells(o, [&](int c, int r) {
        if (marks(c, r) != 0.0f) return;
        const float z = B(c, r);
        float e[8], m[8];
        for (int k = 0; k < 8; ++k) {
            e[k] = B(c + dc[k], r + dr[k]);
            m[k] = marks(c + dc[k], r + dr[k]);
        }
        // east, south, west, north, north-east, south-east, south-west, north-west
        const int prop[8] = {1, 3, 5, 7, 0, 2, 4, 6};
        float lowest = 9999999.0f;
        for (int k : prop) {
            // A lower mark found later in the same visit replaces the first. With inc = 0.01 and
            // neighbours marked 0.03 and then 0.01, the cell gets 0.04 and then 0.02, and the
            // counter rises by 2. It counts assignments, not cells, and callers test it only
            // against zero.
            if (e[k] == z && m[k] > 0.0f && m[k] < lowest) {
                marks(c, r) = m[k] + inc;
                ++counter;
                lowest = m[k];
            }
        }
        const float v = marks(c, r);
        for (int k = 0; k < 8; ++k) {
            // Adding v would lift this cell above a neighbour that stands slightly higher now.
            // Such a neighbour is pulled down into the flat and reopened with mark 0. With z = 10
            // and v = 0.03, a neighbour at 10.02 becomes 10. A cell left unresolved has v = 0 and
            // fails the first test.
            if (v > inc && e[k] > z && e[k] < z + v) {
                marks(c + dc[k], r + dr[k]) = 0.0f;
                B(c + dc[k], r + dr[k]) = z;
                Z(c + dc[k], r + dr[k]) = z;
                ++counter;
            }
        }
    });
}

}  // namespace

// Both grids are changed, but differently: neighbours lowered into a flat are lowered in B and in
// Z, while the slope is added to B alone. The pit loops rely on this by passing a copy as B, which
// keeps the slope out of the real elevations.
void fixFlatCells(BorderedGrid& B, BorderedGrid& Z, float inc) {
    const int cols = B.cols(), rows = B.rows();
    BorderedGrid marks = BorderedGrid::withRing(cols, rows, 0.0f);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            const float z = B(c, r);
            bool equal = false, lower = false;
            for (int k = 0; k < 8; ++k) {
                if (B(c + dc[k], r + dr[k]) == z) equal = true;
                if (B(c + dc[k], r + dr[k]) < z) lower = true;
            }
            // A cell without an equal neighbour is in no flat. Flat cells with a lower neighbour
            // or on the edge are the outlets and start at inc, because flatScanFix spreads from
            // positive marks only.
            if (!equal)
                marks(c, r) = -999.0f;
            else if (lower)
                marks(c, r) = inc;
            else if (r == 1 || r == rows || c == 1 || c == cols)
                marks(c, r) = inc;
            else
                marks(c, r) = 0.0f;
        }
    int order = 1, counter = 0;
    // Lowering a neighbour counts as a change and leaves a new cell with mark 0, so the scans must
    // go on until one has neither marked nor lowered a cell.
    do {
        if (order == 9) order = 1;
        flatScanFix(marks, B, Z, orderFor(order, cols, rows), inc, counter);
        ++order;
    } while (counter > 0);
    // Flat cells still at 0 had no outlet to spread from. They stay level, as do the -999 cells.
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            if (marks(c, r) > 0.0f) B(c, r) = B(c, r) + marks(c, r);
}

// --- flat drainage -------------------------------------------------------------

long drainFlats(BorderedGrid& B, float inc) {
    const int cols = B.cols(), rows = B.rows();
    BorderedGrid codes = BorderedGrid::withRing(cols, rows, 0.0f);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            const float z = B(c, r);
            bool equal = false, lower = false;
            for (int k = 0; k < 8; ++k) {
                if (B(c + dc[k], r + dr[k]) == z) equal = true;
                if (B(c + dc[k], r + dr[k]) < z) lower = true;
            }
            const bool edge = r == 1 || r == rows || c == 1 || c == cols;
            // Here -99 means unresolved and -999 means no equal neighbour. Both fail the test t >
            // -99 below, so codes spread only from outlets and from cells already solved.
            codes(c, r) = !equal ? -999.0f : (lower || edge) ? 0.0f : -99.0f;
        }
    long scans = 0;
    float counter;
    int k = 1;
    do {
        ++scans;
        if (k == 9) k = 1;
        counter = 0.0f;
        scanCells(orderFor(k, cols, rows), [&](int c, int r) {
            if (codes(c, r) != -99.0f) return;
            const float z = B(c, r);
            float e[8], t[8];
            for (int j = 0; j < 8; ++j) {
                e[j] = B(c + dc[j], r + dr[j]);
                t[j] = codes(c + dc[j], r + dr[j]);
            }
            const int prop[8] = {1, 3, 5, 7, 0, 2, 4, 6};
            float lowest = 9999999.0f;
            for (int j : prop) {
                if (e[j] == z && t[j] > -99.0f && t[j] < lowest) {
                    codes(c, r) = t[j] + inc;
                    counter = counter + 1.0f;
                    lowest = t[j];
                }
            }
            const float v = codes(c, r);
            for (int j = 0; j < 8; ++j) {
                // A cell solved in this visit has v of at least inc, while an unresolved one still
                // has -99 and is skipped. The lowered neighbour goes back to -99 so that a later
                // visit gives it a code in the flat it has joined.
                if (v > 0.0f && e[j] > z && e[j] < z + v) {
                    codes(c + dc[j], r + dr[j]) = -99.0f;
                    B(c + dc[j], r + dr[j]) = z;
                    counter = counter + 1.0f;
                }
            }
        });
        ++k;
    } while (counter != 0.0f);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            if (codes(c, r) > 0.0f) B(c, r) = B(c, r) + codes(c, r);
    return scans;
}

// --- pit grouping -------------------------------------------------------------

std::int32_t groupPitCells(const BorderedGrid& P, LabelGrid& G) {
    const int cols = P.cols(), rows = P.rows();
    G = LabelGrid::withRing(cols, rows, -99);
    long counter = 1;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            if (c == 1 && r == 1) {
                G(c, r) = 0;
                continue;
            }
            // In row order these four neighbours have been labelled before the current cell. The
            // -99 ring keeps positions outside the data from lending a label. The first match
            // wins, and a second match with another label is left to the pairs below.
            const int earlier[4] = {0, 5, 6, 7};  // NE, W, NW, N
            bool found = false;
            for (int k : earlier) {
                const int nc = c + dc[k], nr = r + dr[k];
                if (G(nc, nr) != -99 && sameGroupValue(P(nc, nr), P(c, r))) {
                    G(c, r) = G(nc, nr);
                    found = true;
                    break;
                }
            }
            if (!found) G(c, r) = static_cast<std::int32_t>(counter++);
        }
    struct Pair {
        long a, b, cls;
        bool expanded;
    };
    std::vector<Pair> pairs;
    // Looks at all eight neighbours and records the first conflict of each cell. A pair is stored
    // once whichever way round it turns up, so (1, 2) and (2, 1) count as the same.
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            for (int k = 0; k < 8; ++k) {
                const int nc = c + dc[k], nr = r + dr[k];
                if (sameGroupValue(P(nc, nr), P(c, r)) && G(nc, nr) != G(c, r)) {
                    const long a = G(c, r), b = G(nc, nr);
                    bool listed = false;
                    for (const Pair& p : pairs)
                        if ((p.a == a && p.b == b) || (p.a == b && p.b == a)) listed = true;
                    if (!listed) pairs.push_back({a, b, -1, false});
                    break;
                }
            }
    auto shares = [](const Pair& p, const Pair& q) {
        return p.a == q.a || p.a == q.b || p.b == q.a || p.b == q.b;
    };
    // Grows one class at a time until no unexpanded pair is left in it. With pairs (1, 2), (2, 3)
    // and (5, 6), the first class takes the first two through label 2, and the third pair starts a
    // class of its own. Class numbers go on from the label counter, so they cannot equal a
    // first-scan label.
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].cls != -1) continue;
        pairs[i].cls = counter;
        pairs[i].expanded = true;
        for (Pair& q : pairs)
            if (shares(q, pairs[i])) q.cls = counter;
        bool expandedAny;
        do {
            expandedAny = false;
            for (Pair& p : pairs) {
                if (p.cls != counter || p.expanded) continue;
                p.expanded = true;
                expandedAny = true;
                for (Pair& q : pairs)
                    if (shares(q, p)) q.cls = counter;
            }
        } while (expandedAny);
        ++counter;
    }
    std::vector<long> map(static_cast<std::size_t>(counter) + 1);
    for (long k = 1; k <= counter - 1; ++k) {
        const long label = k - 1;
        map[k] = label;
        for (const Pair& p : pairs)
            if (p.a == label || p.b == label) {
                map[k] = p.cls;
                break;
            }
    }
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) G(c, r) = static_cast<std::int32_t>(map[G(c, r) + 1]);
    // Renumber 0, 1, 2, ... in the order the groups are first met.
    std::vector<std::pair<long, long>> seen;  // class, new number
    long next = 0;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            long number = -1;
            for (const auto& s : seen)
                if (s.first == G(c, r)) number = s.second;
            if (number < 0) {
                number = next++;
                seen.push_back({G(c, r), number});
            }
            G(c, r) = static_cast<std::int32_t>(number);
        }
    return static_cast<std::int32_t>(next);
}

// --- pit-to-spill fill -------------------------------------------------------

void findPourPoints(const LabelGrid& G, const BorderedGrid& Z, std::int32_t count,
                    std::vector<float>& spill) {
    // Slot 0 is unused because pits are numbered from 1. A slot still at 9999999 means no boundary
    // cell offered a level.
    spill.assign(static_cast<std::size_t>(count) + 1, 9999999.0f);
    const int cols = G.cols(), rows = G.rows();
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            const std::int32_t g = G(c, r);
            if (g == 0) continue;
            const bool edge = r == 1 || r == rows || c == 1 || c == cols;
            bool boundary = false;
            float lowestElsewhere = 999999.0f;
            for (int k = 0; k < 8; ++k) {
                const int nc = c + dc[k], nr = r + dr[k];
                if (G(nc, nr) == g) continue;
                boundary = true;
                if (Z(nc, nr) < lowestElsewhere) lowestElsewhere = Z(nc, nr);
            }
            if (!boundary) continue;
            // Water leaves over the higher of the two cells on the divide, so the offer is the
            // larger of this cell and its lowest outside neighbour: a cell at 12 beside 10 and 14
            // offers 12, beside 13 and 15 it offers 13. An edge cell offers its own height, since
            // it can spill off the grid.
            float offer = Z(c, r);
            if (!edge && lowestElsewhere < 999999.0f && lowestElsewhere > offer)
                offer = lowestElsewhere;
            if (g <= count && offer < spill[g]) spill[g] = offer;
        }
}

namespace {

// The pits of one pass: interior cells (rows and columns 2..n-1) with D8
// code 0, grouped by equal elevation, the groups renumbered 1..count in order
// of their first number; every other cell gets 0. Returns count.
std::int32_t numberPits(const BorderedGrid& dem, const PointerGrid& d8, LabelGrid& groups) {
    const int cols = dem.cols(), rows = dem.rows();
    BorderedGrid pitGrid = BorderedGrid::withRing(cols, rows, kNotAPit);
    auto isPit = [&](int c, int r) {
        return r >= 2 && r <= rows - 1 && c >= 2 && c <= cols - 1 && d8(c, r) == 0;
    };
    // Cells that are not pits share the value kNotAPit, so that grouping by equal value compares
    // elevations only between pits.
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            if (isPit(c, r)) pitGrid(c, r) = dem(c, r);
    oracle::groupPitCells(pitGrid, groups);
    std::int32_t highest = 0;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            // The shift by 1 frees 0 for cells that are no pit. Groups of background cells also
            // took numbers, so the pit numbers can have gaps at this point.
            groups(c, r) = isPit(c, r) ? groups(c, r) + 1 : 0;
            if (groups(c, r) > highest) highest = groups(c, r);
        }
    std::vector<std::int32_t> present(static_cast<std::size_t>(highest) + 1, 0);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            if (groups(c, r) != 0) present[groups(c, r)] = 1;
    // The running sum of the presence flags closes the gaps and keeps the order: flags 0, 0, 1, 0,
    // 1 become 0, 0, 1, 1, 2, so group 2 turns into 1 and group 4 into 2.
    for (std::size_t k = 1; k < present.size(); ++k) present[k] = present[k - 1] + present[k];
    const std::int32_t count = present.back();
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            if (groups(c, r) != 0) groups(c, r) = present[groups(c, r)];
    return count;
}

}  // namespace

// Raises single-cell pits, then fills each watershed to its spill level pass by pass, because
// filled pits can merge into larger ones that need another pass. The pass count includes the last
// pass, which fills nothing.
SpillFillResult jensonDomingue(BorderedGrid& dem, float gridRes, float inc, bool fixFlats) {
    const int cols = dem.cols(), rows = dem.rows();
    for (int r = 2; r <= rows - 1; ++r)
        for (int c = 2; c <= cols - 1; ++c) {
            bool allHigher = true;
            float lowest = 3.4e38f;
            for (int k = 0; k < 8; ++k) {
                const float e = dem(c + dc[k], r + dr[k]);
                // The negated test requires all eight neighbours to be strictly higher, so one
                // equal neighbour leaves the cell to the passes below. The raise happens in place,
                // and cells visited later see it.
                if (!(e > dem(c, r))) allHigher = false;
                if (e < lowest) lowest = e;
            }
            if (allHigher) dem(c, r) = lowest;
        }
    SpillFillResult res;
    std::int32_t previous = 9999999;
    for (;;) {
        ++res.passes;
        // Directions come from the copy with sloped flats, so a flat that has an outlet drains and
        // is not taken for a pit. The pits are then grouped by the heights in dem, which did not
        // get the slope.
        BorderedGrid copy = dem;
        oracle::fixFlatCells(copy, dem, inc);
        PointerGrid d8 = PointerGrid::withRing(cols, rows, 0);
        calcD8Pointer(copy, {}, d8, 0, rows + 1, 0, cols + 1, gridRes);
        LabelGrid groups;
        const std::int32_t count = numberPits(dem, d8, groups);
        // An unchanged count ends the loop as well, so the remaining pits are reported in pitsLeft
        // instead of being worked on without end.
        if (count == 0 || count == previous) {
            res.pitsLeft = count;
            break;
        }
        previous = count;
        kuv::labelPitWatersheds(d8, groups);
        std::vector<float> spill;
        oracle::findPourPoints(groups, dem, count, spill);
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                const std::int32_t g = groups(c, r);
                if (g != 0 && dem(c, r) < spill[g]) dem(c, r) = spill[g];
            }
    }
    if (fixFlats) {
        // The high ring keeps edge cells from finding a lower neighbour outside the data. The
        // sloped grid replaces dem as a whole, so dem takes over this ring too.
        BorderedGrid fin = BorderedGrid::withRing(cols, rows, 999999.0f);
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) fin(c, r) = dem(c, r);
        oracle::fixFlatCells(fin, dem, inc);
        dem = fin;
    }
    return res;
}

// --- breaching -------------------------------------------------------------

namespace {

// The cell a D8 code moves to; false for 0, 99 and every other value.
bool moveBy(std::uint8_t code, int& c, int& r) {
    for (int k = 0; k < 8; ++k)
        if (code == d8::code[k]) {
            c += dc[k];
            r += dr[k];
            return true;
        }
    return false;
}

}  // namespace

// Fills columns 1 to 3 of each pit's row with the column, row and level of its lowest crossing.
// Grid positions start at 1, so a position of 0 tells the breaching routines that no pour point
// was found.
void findPourPoints(const LabelGrid& G, const BorderedGrid& Z, PourPointTable& table) {
    const int cols = G.cols(), rows = G.rows();
    const long count = static_cast<long>(table.size()) - 1;
    for (long k = 1; k <= count; ++k) table[k][3] = 9999999.0f;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            const std::int32_t k = G(c, r);
            if (k == 0) continue;
            bool allSame = true;
            for (int j = 0; j < 8; ++j)
                if (G(c + dc[j], r + dr[j]) != k) allSame = false;
            if (allSame) continue;
            float m = 999999.0f;
            for (int j = 0; j < 8; ++j)
                if (G(c + dc[j], r + dr[j]) != k && Z(c + dc[j], r + dr[j]) <= m)
                    m = Z(c + dc[j], r + dr[j]);
            // The crossing level is the higher of the two cells on the divide. If the outside
            // neighbours gave nothing below 999999, the cell's own height is used instead.
            if (m < Z(c, r)) m = Z(c, r);
            if (m == 999999.0f) m = Z(c, r);
            // The strict comparison keeps the first cell in row order when several cross at the
            // same level.
            if (k >= 1 && k <= count && m < table[k][3]) {
                table[k][1] = static_cast<float>(c);
                table[k][2] = static_cast<float>(r);
                table[k][3] = m;
            }
        }
}

// Cuts a channel at pit level T through each pour point: down the inside path to the pit, then out
// through the neighbouring watershed until the ground falls below T. Pits are handled in number
// order, and each sees the cuts made for earlier ones.
void breachPits(BorderedGrid& Z, const PointerGrid& D, const LabelGrid& W,
                const PourPointTable& table, std::int32_t pitCount) {
    for (std::int32_t k = 1; k <= pitCount; ++k) {
        const int pc = static_cast<int>(table[k][1]), pr = static_cast<int>(table[k][2]);
        if (pc == 0 || pr == 0) continue;
        int c = pc, r = pr;
        // Follows the directions from the pour point to the end of its path, where the elevation
        // becomes T. This needs codes that contain no loop.
        while (D(c, r) != 0 && moveBy(D(c, r), c, r)) {
        }
        const float T = Z(c, r);
        c = pc, r = pr;
        // Moves before it tests, so the pour cell itself is left for the last step. It stops at
        // the first cell already at T or lower: with a path of 9, 7, 5 and T = 5, the 7 becomes 5
        // and the walk ends at the pit.
        for (;;) {
            if (!moveBy(D(c, r), c, r)) break;
            if (Z(c, r) > T)
                Z(c, r) = T;
            else
                break;
        }
        float lowest = 9999999.0f;
        // Uses -1 for none found, because a ring cell can have coordinate 0.
        int nc = -1, nr = -1;
        for (int j = 0; j < 8; ++j) {
            const int qc = pc + dc[j], qr = pr + dr[j];
            if (Z(qc, qr) < lowest && W(qc, qr) != W(pc, pr)) {
                lowest = Z(qc, qr);
                nc = qc, nr = qr;
            }
        }
        if (nc >= 0) {
            c = nc, r = nr;
            // With T = 5 and outside heights 8, 6, 4, the first two are cut to 5 and the walk
            // stops at 4. Cells exactly at T do not stop it, since the channel has no lower ground
            // to run to yet.
            for (;;) {
                if (Z(c, r) > T) Z(c, r) = T;
                if (D(c, r) == 99) break;
                if (!moveBy(D(c, r), c, r)) break;
                if (Z(c, r) < T) break;
            }
        }
        if (Z(pc, pr) > T) Z(pc, pr) = T;
    }
}

// Changes at most two cells per pit, the pour cell and its lowest neighbour outside, and then
// raises the watershed to the level that is left. It writes its results into table: column 5 marks
// watersheds that hold a pit, and column 3 receives the new fill level.
void breachPitsConstrained(BorderedGrid& Z, const PointerGrid& D, const LabelGrid& W,
                           PourPointTable& table, std::int32_t pitCount) {
    const int cols = Z.cols(), rows = Z.rows();
    for (int r = 2; r <= rows - 1; ++r)
        for (int c = 2; c <= cols - 1; ++c)
            if (D(c, r) == 0 && W(c, r) != 0) table[W(c, r)][5] = 1;
    auto skipped = [&](std::int32_t k) {
        return table[k][5] != 1 || table[k][1] == 0 || table[k][2] == 0;
    };
    for (std::int32_t k = 1; k <= pitCount; ++k) {
        if (skipped(k)) continue;
        const int pc = static_cast<int>(table[k][1]), pr = static_cast<int>(table[k][2]);
        float lowest = 999999.0f;
        int nc = -1, nr = -1;
        for (int j = 0; j < 8; ++j) {
            const int qc = pc + dc[j], qr = pr + dr[j];
            if (Z(qc, qr) < lowest && W(qc, qr) != k) {
                lowest = Z(qc, qr);
                nc = qc, nr = qr;
            }
        }
        // Such a pit keeps the level that findPourPoints stored, and the last loop still fills its
        // watershed to it.
        if (nc < 0) continue;
        int rpc = pc, rpr = pr, rnc = nc, rnr = nr;
        const bool pRecv = moveBy(D(pc, pr), rpc, rpr);
        const bool nRecv = moveBy(D(nc, nr), rnc, rnr);
        const float zP = Z(pc, pr), zN = Z(nc, nr);
        // The height of a missing receiver is replaced by -99, so it loses the maximum below
        // against ordinary elevations. These four heights are read before either cell is cut.
        const float rP = pRecv ? Z(rpc, rpr) : -99.0f;
        const float rN = nRecv ? Z(rnc, rnr) : -99.0f;
        // With zP = 10, zN = 9 and rN = 7 both cells drop to 7. With zP = 8 and zN = 9 the cut to
        // rN = 7 is still made because 7 <= 8, but with rN = 8.5 neither cell changes and the
        // outside cell stays as the sill.
        if (zP >= zN) {
            Z(pc, pr) = zN;
            if (nRecv) {
                Z(pc, pr) = rN;
                Z(nc, nr) = rN;
            }
        } else if (nRecv && rN <= zP) {
            Z(pc, pr) = rN;
            Z(nc, nr) = rN;
        }
        // The fill level is the highest point left along the four cells of the crossing, taken
        // after the cut. With rP = 6 and the other three at 7, the watershed is filled to 7.
        float L = rP;
        for (float v : {Z(pc, pr), Z(nc, nr), rN})
            if (v > L) L = v;
        table[k][3] = L;
    }
    // Runs after all pits have been cut, so the heights read for one crossing are not altered by
    // the filling of another watershed.
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            const std::int32_t k = W(c, r);
            if (k == 0 || skipped(k)) continue;
            if (Z(c, r) < table[k][3]) Z(c, r) = table[k][3];
        }
}

// Walks from each pit cell along F to the end of its path and lowers whatever stands above the
// lowest height met so far. Heights 5, 8, 6, 3 become 5, 5, 5, 3. The pit codes are not updated
// during the sweep, and F must contain no loop.
void fastBreachSweep(BorderedGrid& Z, const PointerGrid& demD8, const PointerGrid& F) {
    const int cols = Z.cols(), rows = Z.rows();
    for (int c = 2; c <= cols - 1; ++c)
        for (int r = 2; r <= rows - 1; ++r) {
            if (demD8(c, r) != 0) continue;
            float level = Z(c, r);
            int x = c, y = r;
            for (;;) {
                const std::uint8_t code = F(x, y);
                const bool moved = moveBy(code, x, y);
                // Tested before Z is touched, so a path that leaves the grid ends without changing
                // the ring.
                if (x < 1 || x > cols || y < 1 || y > rows) break;
                if (Z(x, y) <= level)
                    level = Z(x, y);
                else
                    Z(x, y) = level;
                if (!moved) break;
            }
        }
}

namespace {

using PassFn = std::function<void(BorderedGrid&, const PointerGrid&, const LabelGrid&,
                                  PourPointTable&, std::int32_t)>;

// Runs the chain of jensonDomingue with an exchangeable last step. Because that step may both
// lower and raise cells, the grid can return to an earlier state, and this is detected by keeping
// the starting grid of each working pass. Memory use therefore grows with the number of passes.
BreachingResult passLoop(BorderedGrid& dem, float gridRes, float inc, const PassFn& work) {
    const int cols = dem.cols(), rows = dem.rows();
    BreachingResult res;
    std::int32_t previous = 9999999;
    std::vector<std::vector<float>> starts;
    for (;;) {
        ++res.passes;
        // Taken before fixFlatCells, which can already lower cells of dem.
        const std::vector<float> start(dem.data(), dem.data() + dem.size());
        BorderedGrid copy = dem;
        oracle::fixFlatCells(copy, dem, inc);
        PointerGrid d8 = PointerGrid::withRing(cols, rows, 0);
        calcD8Pointer(copy, {}, d8, 0, rows + 1, 0, cols + 1, gridRes);
        LabelGrid ids;
        const std::int32_t count = numberPits(dem, d8, ids);
        res.pitsLeft = count;
        if (count == 0 || count == previous) break;
        bool seen = false;
        for (const auto& s : starts)
            if (std::memcmp(s.data(), start.data(), s.size() * sizeof(float)) == 0) seen = true;
        if (seen) {
            res.cycled = true;
            break;
        }
        starts.push_back(start);
        previous = count;
        kuv::labelPitWatersheds(d8, ids);
        PourPointTable pour(static_cast<std::size_t>(count) + 1, PourPointRow{});
        oracle::findPourPoints(ids, dem, pour);
        work(dem, d8, ids, pour, count);
    }
    return res;
}

// Impact reduction's breach solution, step by step.
void impactBreach(BorderedGrid& Z, const PointerGrid& D, const LabelGrid& W,
                  const PourPointTable& table, std::int32_t pitCount) {
    for (std::int32_t k = 1; k <= pitCount; ++k) {
        const int pc = static_cast<int>(table[k][1]), pr = static_cast<int>(table[k][2]);
        if (pc == 0 || pr == 0) continue;
        // Becomes the height of the last cell reached from the pour point. A cell with code 99
        // ends the walk before a further height is read.
        float T = 999999.0f;
        int c = pc, r = pr;
        for (;;) {
            const std::uint8_t code = D(c, r);
            if (code == 99) break;
            const bool moved = moveBy(code, c, r);
            T = Z(c, r);
            if (!moved) break;
        }
        c = pc, r = pr;
        for (;;) {
            const std::uint8_t code = D(c, r);
            if (code == 99) break;
            const bool moved = moveBy(code, c, r);
            // Unlike breachPits, this levels the inside path in both directions: cells below T are
            // raised as well as higher ones cut. The first cell already equal to T ends it.
            if (Z(c, r) > T || Z(c, r) < T) {
                Z(c, r) = T;
            } else if (Z(c, r) == T) {
                break;
            }
            if (!moved) break;
        }
        float lowest = 9999999.0f;
        int nc = -1, nr = -1;
        for (int j = 0; j < 8; ++j) {
            const int qc = pc + dc[j], qr = pr + dr[j];
            if (Z(qc, qr) < lowest && W(qc, qr) != W(pc, pr)) {
                lowest = Z(qc, qr);
                nc = qc, nr = qr;
            }
        }
        if (nc >= 0) {
            c = nc, r = nr;
            // Outside the watershed cells are only lowered, and the walk ends once the ground lies
            // below T.
            for (;;) {
                if (Z(c, r) > T) Z(c, r) = T;
                if (D(c, r) == 99) break;
                if (!moveBy(D(c, r), c, r)) break;
                if (Z(c, r) < T) break;
            }
        }
        if (Z(pc, pr) > T || Z(pc, pr) < T) Z(pc, pr) = T;
    }
}

}  // namespace

// Chooses the work done per pass. The table is passed as non-const because the constrained variant
// writes its marks and levels into it.
BreachingResult breachingLoop(BorderedGrid& dem, float gridRes, float inc, bool constrained) {
    return passLoop(dem, gridRes, inc,
                    [constrained](BorderedGrid& z, const PointerGrid& d8, const LabelGrid& ids,
                                  PourPointTable& pour, std::int32_t count) {
                        if (constrained)
                            oracle::breachPitsConstrained(z, d8, ids, pour, count);
                        else
                            oracle::breachPits(z, d8, ids, pour, count);
                    });
}

// Builds a breached and a filled version of the same grid, joins the changed cells into connected
// areas, and gives each area the version that alters it less by the weighted count and mean height
// change.
void impactReductionPass(BorderedGrid& dem, const PointerGrid& d8, const LabelGrid& W,
                         const PourPointTable& table, std::int32_t pitCount, float wN, float wM) {
    const int cols = dem.cols(), rows = dem.rows();
    BorderedGrid breach = dem, fill = dem;
    impactBreach(breach, d8, W, table, pitCount);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            const std::int32_t k = W(c, r);
            if (k > 0 && table[k][1] != 0 && table[k][2] != 0 && fill(c, r) < table[k][3])
                fill(c, r) = table[k][3];
        }
    LabelGrid code = LabelGrid::withRing(cols, rows, 0);
    BorderedGrid mask = BorderedGrid::withRing(cols, rows, 0.0f);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            int k = 0;
            // 1 means changed by breaching, 2 by filling, 3 by both. The mask drops this
            // distinction, so touching cuts and fills form one area and are judged together.
            if (breach(c, r) != dem(c, r)) k = 1;
            if (fill(c, r) != dem(c, r)) k = k == 1 ? 3 : 2;
            code(c, r) = k;
            mask(c, r) = k > 0 ? 1.0f : 0.0f;
        }
    LabelGrid area;
    oracle::groupPitCells(mask, area);
    // The labels left, numbered 1..count in ascending order.
    std::int32_t highest = 0;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            if (code(c, r) == 0) area(c, r) = 0;
            highest = std::max(highest, area(c, r));
        }
    std::vector<std::int32_t> present(static_cast<std::size_t>(highest) + 1, 0);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            if (area(c, r) != 0) present[area(c, r)] = 1;
    std::vector<std::int32_t> number(present.size(), 0);
    std::int32_t count = 0;
    for (std::size_t i = 1; i < present.size(); ++i)
        if (present[i]) number[i] = ++count;
    // Per area: 1 and 3 hold the count and summed height change of breaching, 2 and 4 the same for
    // filling, and 5 the decision. Row 0 serves changed cells whose group number is 0, the number
    // of the group at cell (1, 1).
    std::vector<std::array<float, 6>> stats(static_cast<std::size_t>(count) + 1,
                                            std::array<float, 6>{});
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            if (code(c, r) == 0) continue;
            auto& a = stats[number[area(c, r)]];
            if (code(c, r) == 1 || code(c, r) == 3) {
                a[1] += 1.0f;
                a[3] += std::fabs(dem(c, r) - breach(c, r));
            }
            if (code(c, r) == 2 || code(c, r) == 3) {
                a[2] += 1.0f;
                a[4] += std::fabs(dem(c, r) - fill(c, r));
            }
        }
    for (auto& a : stats) {
        // Areas touched by one method only have nothing to compare. Their decision stays 0, which
        // leaves dem as it is there, and the divisions below are spared a zero count.
        if (a[1] == 0 || a[2] == 0) continue;
        const float rN = wN * a[2] / a[1];
        const float mF = a[4] / a[2], mB = a[3] / a[1];
        const float rM = wM * mF / mB;
        // The ratios are filling over breaching, so a weighted mean of 1 or more selects the
        // breach. With both weights 1, 30 filled and 10 breached cells and mean changes of 0.5 and
        // 2, the ratios are 3 and 0.25, the mean is 1.625, and the area is breached.
        a[5] = (rN + rM) / (wN + wM) >= 1.0f ? 1.0f : 2.0f;
    }
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            if (code(c, r) == 0) continue;
            // The whole area takes one version. A cell that only the rejected method changed
            // equals dem in the chosen version, so it keeps its height.
            const float d = stats[number[area(c, r)]][5];
            if (d == 1.0f) dem(c, r) = breach(c, r);
            if (d == 2.0f) dem(c, r) = fill(c, r);
        }
}

// Weights wN for the cell count and wM for the mean height change apply unchanged in every pass.
// Their sum must not be zero, because the decision divides by it.
BreachingResult impactReductionLoop(BorderedGrid& dem, float gridRes, float inc, float wN,
                                    float wM) {
    return passLoop(
        dem, gridRes, inc,
        [=](BorderedGrid& z, const PointerGrid& d8, const LabelGrid& ids, PourPointTable& pour,
            std::int32_t count) { impactReductionPass(z, d8, ids, pour, count, wN, wM); });
}

}  // namespace kuv::oracle
