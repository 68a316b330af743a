/*
 * Gives slow reference answers for the TIN tests. The triangulation starts from one enclosing
 * triangle and adds the points one by one: triangles whose circle holds the point are taken out,
 * and the rim of the hole is joined to it. The second function searches a triangle for each grid
 * cell. Both call the library's own placing, circle test and search, so only the steps around
 * those are independent.
 */
#include "vector/tin_oracles.h"

namespace kuv::test {

std::vector<IndexedTriangle> plainTriangulation(const std::vector<TINVertex>& points) {
    TinTriangulation tin;
    tin.vertexList.push_back({});
    tin.vertexList.insert(tin.vertexList.end(), points.begin(), points.end());
    const std::size_t n = points.size();
    tin.pointCount = n;
    placeSuperTriangle(tin, n);
    const auto& v = tin.vertexList;
    const auto super = static_cast<std::int32_t>(n);
    std::vector<IndexedTriangle> tri(2);
    // The enclosing vertices are numbered n + 1 to n + 3, so a corner number above n tells later
    // that a triangle touches them.
    tri[1] = {super + 1, super + 2, super + 3};
    std::int32_t t = 1;
    struct Edge {
        std::int32_t s, e;
    };
    std::vector<Edge> edges;
    auto at = [&](std::int32_t j) -> IndexedTriangle& {
        if (static_cast<std::size_t>(j) >= tri.size()) tri.resize(j + 1);
        return tri[static_cast<std::size_t>(j)];
    };
    for (std::size_t i = 1; i <= n; ++i) {
        edges.assign(1, Edge{0, 0});
        std::int32_t e = 0;
        std::int32_t j = 0;
        if (t > 0) {
            do {
                ++j;
                const IndexedTriangle c = at(j);
                const TINVertex &a = v[c.corner1], &b = v[c.corner2], &d = v[c.corner3];
                if (pointInCircumcircle(v[i].x, v[i].y, a.x, a.y, b.x, b.y, d.x, d.y)) {
                    edges.push_back({c.corner1, c.corner2});
                    edges.push_back({c.corner2, c.corner3});
                    edges.push_back({c.corner3, c.corner1});
                    e += 3;
                    at(j) = at(t);
                    --t;
                    // Step back so that the triangle just copied into this slot is tested in the
                    // next turn.
                    --j;
                }
            } while (j < t);
        }
        for (std::int32_t a = 1; a <= e - 1; ++a) {
            if (edges[a].s == 0 || edges[a].e == 0) continue;
            for (std::int32_t b = a + 1; b <= e; ++b) {
                if (edges[b].s == 0 || edges[b].e == 0) continue;
                // Neighbours run along a shared edge in opposite directions: 1-2 and 2-1 cancel,
                // and what stays is the rim of the hole.
                if (edges[a].s == edges[b].e && edges[a].e == edges[b].s) {
                    edges[a] = {0, 0};
                    edges[b] = {0, 0};
                }
            }
        }
        for (std::int32_t a = 1; a <= e; ++a) {
            if (edges[a].s == 0 || edges[a].e == 0) continue;
            ++t;
            at(t) = {edges[a].s, edges[a].e, static_cast<std::int32_t>(i)};
        }
    }
    if (t > 0) {
        std::int32_t j = 0;
        do {
            ++j;
            const IndexedTriangle& c = at(j);
            if (c.corner1 > super || c.corner2 > super || c.corner3 > super) {
                at(j) = at(t);
                --j;
                --t;
            }
        } while (j < t);
    }
    // Slot 0 stays, so no triangles at all means a list of one entry.
    tri.resize(static_cast<std::size_t>(t) + 1);
    return tri;
}

std::vector<std::int32_t> plainTriangleNumbers(const LoadedTin& tin, const TinGridShape& shape) {
    // One state serves all cells, since a search starts from what the one before it left.
    TinSearch search;
    std::vector<std::int32_t> out;
    out.reserve(static_cast<std::size_t>(shape.cols * shape.rows));
    for (std::int64_t r = 0; r < shape.rows; ++r)
        for (std::int64_t c = 0; c < shape.cols; ++c)
            out.push_back(findTriangle(tin, search, shape.sampleX(c), shape.sampleY(r)));
    return out;
}

}  // namespace kuv::test
