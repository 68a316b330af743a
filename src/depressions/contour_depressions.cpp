/*
 * Decides which closed contour lines ring a hollow, from their values and vertex geometry alone.
 * classifyContours first flags the closed records, then hands each one to isDepression, which
 * tries three tests and stops at the first that decides. Containment goes through pointInPolygon,
 * with a contour's first vertex standing for the whole line. The records are only read, so the
 * verdict on one contour never affects another.
 */
#include "depressions/contour_depressions.h"

#include <algorithm>
#include <cmath>

namespace kuv {

namespace {

// The distance of two points: the differences in single precision, the rest
// in double.
double distance(const VectorVertex& a, float x, float y) {
    const float dx = a.x - x;
    const float dy = a.y - y;
    return std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
}

bool inside(const VectorFeatureRecord& ring, float x, float y) {
    return pointInPolygon(ring.vertices, x, y, ring.vertices.size());
}

// The open record (of a value `accepts` takes) holding the vertex nearest to
// (x, y), searched from 9,999,999, strictly nearer; -1 when none is
// accepted.
template <class Accepts>
std::ptrdiff_t nearestOpen(const std::vector<VectorFeatureRecord>& records,
                           const std::vector<bool>& closed, float x, float y, Accepts&& accepts) {
    // Distances go to vertices, not to the segments between them, and on a tie the earlier record
    // stays.
    double best = 9999999.0;
    std::ptrdiff_t found = -1;
    for (std::size_t k = 0; k < records.size(); ++k) {
        if (closed[k] || !accepts(records[k].value)) continue;
        for (const VectorVertex& v : records[k].vertices) {
            const double d = distance(v, x, y);
            if (d < best) {
                best = d;
                found = static_cast<std::ptrdiff_t>(k);
            }
        }
    }
    return found;
}

bool isDepression(const std::vector<VectorFeatureRecord>& records, const std::vector<bool>& closed,
                  std::size_t c, float interval) {
    const VectorFeatureRecord& contour = records[c];
    const float v = contour.value;
    const float x = contour.vertices.front().x;
    const float y = contour.vertices.front().y;
    // The equality tests below need record values that match these sums exactly: with v = 100 and
    // interval 10, only 110 and 90 count.
    const float above = v + interval;
    const float below = v - interval;

    // 1. A closed contour one interval lower inside it.
    for (std::size_t k = 0; k < records.size(); ++k) {
        const VectorFeatureRecord& d = records[k];
        // The closed flag must be tested first: it guarantees that d has a first vertex to read.
        if (closed[k] && d.value == below &&
            pointInPolygon(contour.vertices, d.vertices.front().x, d.vertices.front().y,
                           contour.vertices.size()))
            return true;
    }
    // 2. The first closed contour around it one interval higher or lower.
    for (std::size_t k = 0; k < records.size(); ++k) {
        // Record order decides here, not nesting depth: the first match ends the search, 110
        // around 100 meaning a depression and 90 meaning none.
        if (!closed[k]) continue;
        const VectorFeatureRecord& e = records[k];
        if (e.value == above && inside(e, x, y)) return true;
        if (e.value == below && inside(e, x, y)) return false;
    }
    // 3. The nearest open contours.
    const std::ptrdiff_t a = nearestOpen(records, closed, x, y, [&](float value) {
        return value == above || value == below || value == v;
    });
    if (a < 0) return false;
    const float h = records[static_cast<std::size_t>(a)].value;
    const float hBelow = h - interval;
    const std::ptrdiff_t b =
        nearestOpen(records, closed, x, y, [&](float value) { return value == hBelow; });
    if (b < 0) return false;
    const auto& va = records[static_cast<std::size_t>(a)].vertices;
    const auto& vb = records[static_cast<std::size_t>(b)].vertices;
    std::vector<VectorVertex> joined(va);
    const VectorVertex& start = va.front();
    const bool reversed =
        distance(vb.front(), start.x, start.y) < distance(vb.back(), start.x, start.y);
    // vb is appended from its end farther from va's start, so the outline runs along va and comes
    // back along vb instead of crossing itself.
    if (reversed)
        joined.insert(joined.end(), vb.rbegin(), vb.rend());
    else
        joined.insert(joined.end(), vb.begin(), vb.end());
    // For v = 100 and interval 10, a contour inside the band 110 to 100 is a depression, and so is
    // one outside the band 100 to 90. A nearest value of 90 gives false either way.
    if (pointInPolygon(joined, x, y, joined.size())) return h == above;
    return h == v;
}

}  // namespace

bool pointInPolygon(std::span<const VectorVertex> vertices, float x, float y, std::size_t n) {
    n = std::min(n, vertices.size());
    if (n < 2) return false;
    bool odd = false;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const VectorVertex& p = vertices[i];
        const VectorVertex& q = vertices[i + 1];
        // The half-open range counts a vertex shared by two rising edges once: at y = 5, the edge
        // from 0 to 5 counts and the one from 5 to 10 does not.
        if (!(y > std::min(p.y, q.y) && y <= std::max(p.y, q.y))) continue;
        if (!(x <= std::max(p.x, q.x))) continue;
        if (p.y == q.y) continue;
        // On the edge (0, 0) to (10, 10) with y = 4, xc is 4, so x = 3 flips the parity and x = 4
        // does not.
        const float xc = (q.x - p.x) * (y - p.y) / (q.y - p.y) + p.x;
        if (p.x == q.x || x < xc) odd = !odd;
    }
    return odd;
}

bool isClosedContour(const VectorFeatureRecord& record) {
    if (record.vertices.empty()) return false;
    return record.vertices.front() == record.vertices.back();
}

ContourClassification classifyContours(const std::vector<VectorFeatureRecord>& records,
                                       float interval) {
    ContourClassification out;
    std::vector<bool> closed(records.size());
    // All flags are set before any contour is judged, because isDepression looks at later records
    // as well as earlier ones.
    for (std::size_t k = 0; k < records.size(); ++k) closed[k] = isClosedContour(records[k]);
    out.depression.assign(records.size(), false);
    out.total = records.size();
    for (std::size_t k = 0; k < records.size(); ++k) {
        if (!closed[k]) continue;
        ++out.closed;
        if (isDepression(records, closed, k, interval)) {
            out.depression[k] = true;
            ++out.depressions;
        }
    }
    return out;
}

}  // namespace kuv
