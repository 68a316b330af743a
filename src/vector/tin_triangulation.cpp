#include "vector/tin_triangulation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "raster/speed_paths.h"
#include "raster/tool_input.h"
#include "vector/tin_circles.h"
#include "vector/tin_files.h"
#include "vector/vector_file.h"
#include "vector/vector_interchange.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {
constexpr double kTolerance = 0.000001;
constexpr double kParallelDivisor = 0.00001;

// Progress of a long pass, reported only when it has moved on by a
// thousandth, so that a million points do not cost a million repaints.
class ThrottledProgress {
  public:
    explicit ThrottledProgress(const ProgressFn& progress) : progress_(progress) {}
    void report(std::size_t done, std::size_t total) {
        if (!progress_) return;
        const float f = static_cast<float>(static_cast<double>(done) / static_cast<double>(total));
        if (f < 1.0f && f - last_ < 0.001f) return;
        last_ = f;
        progress_(f);
    }

  private:
    const ProgressFn& progress_;
    float last_ = -1.0f;
};
}  // namespace

Circumcircle circumcircleOf(double x1, double y1, double x2, double y2, double x3, double y3) {
    Circumcircle c;
    if (std::fabs(y1 - y2) < kTolerance && std::fabs(y2 - y3) < kTolerance) {
        c.level = true;
        return c;
    }
    double xc, yc;
    if (std::fabs(y2 - y1) < kTolerance) {
        const double m2 = -(x3 - x2) / (y3 - y2);
        const double mx2 = (x2 + x3) / 2.0;
        const double my2 = (y2 + y3) / 2.0;
        xc = (x2 + x1) / 2.0;
        yc = m2 * (xc - mx2) + my2;
    } else if (std::fabs(y3 - y2) < kTolerance) {
        const double m1 = -(x2 - x1) / (y2 - y1);
        const double mx1 = (x1 + x2) / 2.0;
        const double my1 = (y1 + y2) / 2.0;
        xc = (x3 + x2) / 2.0;
        yc = m1 * (xc - mx1) + my1;
    } else {
        const double m1 = -(x2 - x1) / (y2 - y1);
        const double m2 = -(x3 - x2) / (y3 - y2);
        const double mx1 = (x1 + x2) / 2.0;
        const double mx2 = (x2 + x3) / 2.0;
        const double my1 = (y1 + y2) / 2.0;
        const double my2 = (y2 + y3) / 2.0;
        const double divisor = m1 == m2 ? kParallelDivisor : m1 - m2;
        xc = (m1 * mx1 - m2 * mx2 + my2 - my1) / divisor;
        yc = m1 * (xc - mx1) + my1;
    }
    const double dx = x2 - xc;
    const double dy = y2 - yc;
    c.xc = xc;
    c.yc = yc;
    c.rsqr = dx * dx + dy * dy;
    return c;
}

bool insideCircumcircle(const Circumcircle& circle, double xp, double yp) {
    if (circle.level) return false;
    const double dx = xp - circle.xc;
    const double dy = yp - circle.yc;
    const double drsqr = dx * dx + dy * dy;
    return drsqr <= circle.rsqr;
}

bool pointInCircumcircle(double xp, double yp, double x1, double y1, double x2, double y2,
                         double x3, double y3) {
    return insideCircumcircle(circumcircleOf(x1, y1, x2, y2, x3, y3), xp, yp);
}

namespace {

std::array<TINVertex, 3> superTriangleOf(const std::vector<TINVertex>& v, std::size_t n) {
    float xmin = static_cast<float>(v[1].x), xmax = xmin;
    float ymin = static_cast<float>(v[1].y), ymax = ymin;
    for (std::size_t i = 2; i <= n; ++i) {
        const float x = static_cast<float>(v[i].x), y = static_cast<float>(v[i].y);
        if (x < xmin) xmin = x;
        if (x > xmax) xmax = x;
        if (y < ymin) ymin = y;
        if (y > ymax) ymax = y;
    }
    const double dx = static_cast<double>(xmax) - static_cast<double>(xmin);
    const double dy = static_cast<double>(ymax) - static_cast<double>(ymin);
    const double dmax = dx > dy ? dx : dy;
    const float xmid = (xmax + xmin) / 2.0f;
    const float ymid = (ymax + ymin) / 2.0f;
    return {TINVertex{xmid - 2.0 * dmax, ymid - dmax, 0.0},
            TINVertex{static_cast<double>(xmid), ymid + 2.0 * dmax, 0.0},
            TINVertex{xmid + 2.0 * dmax, ymid - dmax, 0.0}};
}

}  // namespace

void placeSuperTriangle(TinTriangulation& tin, std::size_t n) {
    std::vector<TINVertex>& v = tin.vertexList;
    if (v.size() < n + 4) v.resize(n + 4);
    const std::array<TINVertex, 3> corners = superTriangleOf(v, n);
    for (std::size_t k = 0; k < 3; ++k) v[n + 1 + k] = corners[k];
}

bool superTriangleFits(const TinTriangulation& tin, std::size_t n) {
    if (n == 0 || tin.vertexList.size() <= n) return true;
    constexpr double kLargest = std::numeric_limits<float>::max();
    for (const TINVertex& corner : superTriangleOf(tin.vertexList, n))
        if (!(std::fabs(corner.x) <= kLargest && std::fabs(corner.y) <= kLargest)) return false;
    return true;
}

namespace {

// The triangles of the insertion, with an index of their circles: each
// triangle lives under a stable id, the list (its positions 1..t) holds
// ids, and each circle's box sits in one cell of a hierarchy of square
// grids over the points' extent, at the finest level whose cells are more
// than twice the box's half-width, in the cell of its (clamped) centre. A
// point then lies only in circles filed under its own cell or the eight
// around it at some level, so looking there finds every triangle whose
// circle holds it, and the circle test itself decides.
//
// The circles of the coarsest levels are many, large and met by every
// point. By cell they are all tested at every point. By travel they are
// sorted now and then, at an anchor point, into those the anchor lies
// farther outside of than a reach and the rest: until the points have
// travelled the reach from the anchor no point can lie inside the far
// ones, so each point tests only the near ones and those made since; the
// first point beyond the reach is the next anchor, where all are tested and
// sorted again. Points in line order, each near the last, test few.
class Insertion {
  public:
    Insertion(const std::vector<TINVertex>& v, std::size_t n, TinLargeCircles mode) : v_(v), n_(n) {
        double xmin = v[1].x, xmax = xmin, ymin = v[1].y, ymax = ymin;
        for (std::size_t i = 2; i <= n; ++i) {
            xmin = std::min(xmin, v[i].x);
            xmax = std::max(xmax, v[i].x);
            ymin = std::min(ymin, v[i].y);
            ymax = std::max(ymax, v[i].y);
        }
        ox_ = xmin;
        oy_ = ymin;
        size_ = std::max(xmax - xmin, ymax - ymin);
        if (!(size_ > 0.0)) size_ = 1.0;
        size_ *= 1.0 + 1e-9;
        levels_ = 0;
        while (levels_ < 10 && (std::size_t{1} << (2 * levels_)) < n / 2) ++levels_;
        std::size_t total = 0;
        for (int l = 0; l <= levels_; ++l) {
            levelOffset_[l] = total;
            total += std::size_t{1} << (2 * l);
            cellSize_[l] = size_ / static_cast<double>(std::size_t{1} << l);
        }
        cells_.resize(total);
        wideLevels_ = std::min(levels_ + 1, kWideLevels);
        wideCells_ = levelOffset_[wideLevels_];
        columns_.resize(wideCells_);
        order_.push_back(-1);  // position 0 holds no triangle
        chooseTravel(mode);
    }

    std::int32_t count() const { return static_cast<std::int32_t>(order_.size()) - 1; }

    // Appends a triangle at the end of the list.
    void append(const IndexedTriangle& t) {
        std::int32_t id;
        if (!freeIds_.empty()) {
            id = freeIds_.back();
            freeIds_.pop_back();
        } else {
            id = static_cast<std::int32_t>(tri_.size());
            tri_.emplace_back();
            pos_.push_back(0);
            where_.push_back({});
        }
        tri_[id] = t;
        const TINVertex &a = v_[t.corner1], &b = v_[t.corner2], &c = v_[t.corner3];
        file(id, circumcircleOf(a.x, a.y, b.x, b.y, c.x, c.y));
        pos_[id] = static_cast<std::int32_t>(order_.size());
        order_.push_back(id);
    }

    // The ids of the triangles whose circle holds point p. A box reaches at
    // most 0.45 of a cell beyond the cell of its centre, so at each level
    // only p's cell and the neighbour on the side of p's nearer half, in
    // each direction, can hold a circle that holds p.
    void collect(const TINVertex& p, std::vector<std::int32_t>& hits) {
        hits.clear();
        if (byTravel_) collectByTravel(p, hits);
        for (int l = byTravel_ ? wideLevels_ : 0; l <= levels_; ++l) {
            const std::int64_t side = std::int64_t{1} << l;
            std::int64_t x0, x1, y0, y1;
            nearCells(p.x - ox_, l, x0, x1);
            nearCells(p.y - oy_, l, y0, y1);
            for (std::int64_t y = y0; y <= y1; ++y)
                for (std::int64_t x = x0; x <= x1; ++x) {
                    const std::size_t cell =
                        levelOffset_[l] + static_cast<std::size_t>(y * side + x);
                    // The circle test of insideCircumcircle, on the copy
                    // the index keeps beside the cell.
                    if (cell < wideCells_) {
                        columns_[cell].collect(p.x, p.y, hits);
                        continue;
                    }
                    for (const Entry& e : cells_[cell]) {
                        const double dx = p.x - e.xc;
                        const double dy = p.y - e.yc;
                        if (dx * dx + dy * dy <= e.rsqr) hits.push_back(e.id);
                    }
                }
        }
    }

    std::int32_t positionOf(std::int32_t id) const { return pos_[id]; }
    std::int32_t idAt(std::int32_t position) const { return order_[position]; }
    const IndexedTriangle& triangle(std::int32_t id) const { return tri_[id]; }

    // Copies the last triangle into `position` and shortens the list; the
    // triangle that was at `position` leaves the index.
    void removeAt(std::int32_t position) {
        const std::int32_t id = order_[position];
        unfile(id);
        freeIds_.push_back(id);
        const std::int32_t last = order_.back();
        order_.pop_back();
        if (last != id) {
            order_[position] = last;
            pos_[last] = position;
        }
    }

  private:
    void nearCells(double offset, int level, std::int64_t& from, std::int64_t& to) const {
        const std::int64_t side = std::int64_t{1} << level;
        const std::int64_t k = cellIndex(offset, level);
        const double frac = offset / cellSize_[level] - static_cast<double>(k);
        const std::int64_t other = frac < 0.5 ? k - 1 : k + 1;
        from = std::max<std::int64_t>(std::min(k, other), 0);
        to = std::min<std::int64_t>(std::max(k, other), side - 1);
    }

    std::int64_t cellIndex(double offset, int level) const {
        const double k = std::floor(offset / cellSize_[level]);
        const std::int64_t side = std::int64_t{1} << level;
        if (!(k >= 0.0)) return 0;
        if (k >= static_cast<double>(side)) return side - 1;
        return static_cast<std::int64_t>(k);
    }

    // Files the circle of triangle `id`. Level corners give a circle no
    // point is inside, and a circle with no centre holds no point either;
    // such a triangle is never part of a cavity and stays out of the index.
    void file(std::int32_t id, const Circumcircle& c) {
        if (c.level || std::isnan(c.xc) || std::isnan(c.yc) || std::isnan(c.rsqr)) {
            where_[id] = {-1, 0};
            return;
        }
        int level = 0;
        double cx = 0.0, cy = 0.0;
        if (std::isfinite(c.xc) && std::isfinite(c.yc) && std::isfinite(c.rsqr)) {
            // The box's half-width, widened beyond what the rounding of the
            // circle test can reach.
            const double half = std::sqrt(c.rsqr) * (1.0 + 1e-9) + 1e-300;
            while (level < levels_ && 0.45 * cellSize_[level + 1] >= half) ++level;
            cx = std::clamp(c.xc - ox_, 0.0, size_);
            cy = std::clamp(c.yc - oy_, 0.0, size_);
        }
        if (byTravel_ && level < wideLevels_) {
            // The radius bound the reach is measured from; none for a
            // circle whose radius is not finite or too small to square.
            const double hi = std::isfinite(c.rsqr) && c.rsqr >= kTinySquare
                                  ? std::sqrt(c.rsqr) * (1.0 + kMargin)
                                  : std::numeric_limits<double>::infinity();
            fileInTier(0, id, c.xc, c.yc, c.rsqr, hi);
            return;
        }
        const std::int64_t side = std::int64_t{1} << level;
        const std::size_t cell =
            levelOffset_[level] +
            static_cast<std::size_t>(cellIndex(cy, level) * side + cellIndex(cx, level));
        if (cell < wideCells_) {
            Column& column = columns_[cell];
            where_[id] = {static_cast<std::int32_t>(cell),
                          static_cast<std::int32_t>(column.id.size())};
            column.push(c.xc, c.yc, c.rsqr, id);
            return;
        }
        std::vector<Entry>& bucket = cells_[cell];
        where_[id] = {static_cast<std::int32_t>(cell), static_cast<std::int32_t>(bucket.size())};
        bucket.push_back({c.xc, c.yc, c.rsqr, id});
    }

    void unfile(std::int32_t id) {
        const Where w = where_[id];
        if (w.cell <= kFresh) {
            const std::int32_t moved = tiers_[kFresh - w.cell].remove(w.slot);
            if (moved >= 0) where_[moved].slot = w.slot;
            return;
        }
        if (w.cell < 0) return;
        if (static_cast<std::size_t>(w.cell) < wideCells_) {
            const std::int32_t moved = columns_[static_cast<std::size_t>(w.cell)].remove(w.slot);
            if (moved >= 0) where_[moved].slot = w.slot;
            return;
        }
        std::vector<Entry>& bucket = cells_[static_cast<std::size_t>(w.cell)];
        if (static_cast<std::size_t>(w.slot) + 1 != bucket.size()) {
            bucket[w.slot] = bucket.back();
            where_[bucket[w.slot].id].slot = w.slot;
        }
        bucket.pop_back();
    }

    // A circle in the index: its centre, squared radius and triangle.
    struct Entry {
        double xc, yc, rsqr;
        std::int32_t id;
    };
    // The cells of the coarsest levels hold the many large circles every
    // point meets; they keep their circles column by column, so that the
    // circle test runs on two circles at a time.
    struct Column {
        std::vector<double> xc, yc, rsqr;
        std::vector<std::int32_t> id;

        void push(double x, double y, double r, std::int32_t i) {
            xc.push_back(x);
            yc.push_back(y);
            rsqr.push_back(r);
            id.push_back(i);
        }
        // Moves the last circle into `slot`; returns its triangle, or -1
        // when `slot` was the last.
        std::int32_t remove(std::int32_t slot) {
            const std::size_t last = id.size() - 1;
            std::int32_t moved = -1;
            if (static_cast<std::size_t>(slot) != last) {
                xc[slot] = xc[last];
                yc[slot] = yc[last];
                rsqr[slot] = rsqr[last];
                id[slot] = moved = id[last];
            }
            xc.pop_back();
            yc.pop_back();
            rsqr.pop_back();
            id.pop_back();
            return moved;
        }
        // The same products, sum and comparison as insideCircumcircle, in
        // the same order, so the outcome is the same circle by circle.
        void collect(double px, double py, std::vector<std::int32_t>& hits) const {
            const tincircles::Circles c{xc.data(), yc.data(), rsqr.data(), id.data(), id.size()};
            std::size_t k = 0;
            if (speed::useAvx())
                k = tincircles::collectAvx(c, px, py, hits);
            else if (speed::useSse2())
                k = tincircles::collectSse2(c, px, py, hits);
            collectTail(px, py, k, hits);
        }

        void collectTail(double px, double py, std::size_t k,
                         std::vector<std::int32_t>& hits) const {
            for (const std::size_t n = id.size(); k < n; ++k) {
                const double dx = px - xc[k];
                const double dy = py - yc[k];
                if (dx * dx + dy * dy <= rsqr[k]) hits.push_back(id[k]);
            }
        }
    };
    struct Where {
        std::int32_t cell = -1;  // -1 not filed; kFresh - k in tier k
        std::int32_t slot = 0;
    };

    // The large circles by travel: a column of them with the upper bound
    // `hi` of each one's radius.
    struct Tier {
        Column circles;
        std::vector<double> hi;

        std::size_t size() const { return hi.size(); }
        void push(double x, double y, double r, double h, std::int32_t i) {
            circles.push(x, y, r, i);
            hi.push_back(h);
        }
        std::int32_t remove(std::int32_t slot) {
            hi[slot] = hi.back();
            hi.pop_back();
            return circles.remove(slot);
        }
    };
    static constexpr std::int32_t kFresh = -2;  // tiers: 0 fresh, 1 near, 2 far
    static constexpr int kNear = 1, kFar = 2;
    static constexpr double kMargin = 1e-9;
    static constexpr double kTinySquare = 1e-250;

    void chooseTravel(TinLargeCircles mode) {
        byTravel_ = false;
        if (mode == TinLargeCircles::ByCell || n_ < 2) return;
        double path = 0.0;
        for (std::size_t i = 2; i <= n_; ++i) {
            const double dx = v_[i].x - v_[i - 1].x, dy = v_[i].y - v_[i - 1].y;
            path += std::sqrt(dx * dx + dy * dy);
        }
        const double meanStep = path / static_cast<double>(n_ - 1);
        if (!(meanStep < size_ / 256.0) && mode == TinLargeCircles::Automatic) return;
        reach_ = kReachSteps * meanStep;
        if (!(reach_ > 0.0 && reach_ <= size_)) reach_ = size_ / 4096.0;
        byTravel_ = true;
        fresh_ = true;
    }

    void fileInTier(int tier, std::int32_t id, double xc, double yc, double rsqr, double hi) {
        Tier& t = tiers_[tier];
        where_[id] = {kFresh - tier, static_cast<std::int32_t>(t.size())};
        t.push(xc, yc, rsqr, hi, id);
    }

    // Moves on by the step from the last point to p; while the travel
    // since the anchor stays within the reach, tests the fresh and the near
    // circles, else makes p the anchor and tests and sorts them all.
    void collectByTravel(const TINVertex& p, std::vector<std::int32_t>& hits) {
        const double dx = p.x - lastX_, dy = p.y - lastY_;
        double d = std::sqrt(dx * dx + dy * dy);
        if (!(d >= 1e-100)) d = std::fabs(dx) + std::fabs(dy);  // underflow, or NaN
        travelled_ += d * (1.0 + kMargin);
        lastX_ = p.x;
        lastY_ = p.y;
        ++sinceAnchor_;
        if (!fresh_ && travelled_ * (1.0 + kMargin) < reach_ && sinceAnchor_ < (1 << 20)) {
            tiers_[0].circles.collect(p.x, p.y, hits);
            tiers_[kNear].circles.collect(p.x, p.y, hits);
            return;
        }
        fresh_ = false;
        travelled_ = 0.0;
        sinceAnchor_ = 0;
        // Each tier from its end down, so that a circle moved in from
        // another tier (already tested) or swapped into a slot already
        // passed is not tested twice.
        const std::size_t counts[3] = {tiers_[0].size(), tiers_[kNear].size(), tiers_[kFar].size()};
        const double reach = reach_ * (1.0 + kMargin);
        for (int tier = 0; tier < 3; ++tier) sortTier(tier, counts[tier], p, reach, hits);
    }

    // Tests circle k of a tier at the anchor p and moves it to the tier it
    // now belongs in: far when p lies outside it by more than the reach.
    // The test is d2 > ((hi + reach)^2)(1 + kMargin) with hi and reach
    // already widened by kMargin: the margins exceed by far what rounding
    // the squares, sums and the travel can reach, so a far circle is
    // outside the circle test for every point within the reach. A distance
    // too large to square is not taken as far.
    void sortOne(int tier, std::size_t k, bool inside, bool far, std::vector<std::int32_t>& hits) {
        Tier& t = tiers_[tier];
        if (inside) hits.push_back(t.circles.id[k]);
        const int to = far ? kFar : kNear;
        if (to == tier) return;
        fileInTier(to, t.circles.id[k], t.circles.xc[k], t.circles.yc[k], t.circles.rsqr[k],
                   t.hi[k]);
        const std::int32_t moved = t.remove(static_cast<std::int32_t>(k));
        if (moved >= 0) where_[moved].slot = static_cast<std::int32_t>(k);
    }

    void sortTierTail(int tier, std::size_t from, std::size_t to, const TINVertex& p, double reach,
                      std::vector<std::int32_t>& hits) {
        for (std::size_t k = to; k-- > from;) {
            const Tier& t = tiers_[tier];
            const double ex = p.x - t.circles.xc[k];
            const double ey = p.y - t.circles.yc[k];
            const double d2 = ex * ex + ey * ey;
            const double bound = t.hi[k] + reach;
            const bool far =
                d2 <= std::numeric_limits<double>::max() && d2 > bound * bound * (1.0 + kMargin);
            sortOne(tier, k, d2 <= t.circles.rsqr[k], far, hits);
        }
    }

    // Each tier from its end down, so that a circle moved in from another
    // tier (already tested) or swapped into a slot already passed is not
    // tested twice.
    void sortTier(int tier, std::size_t count, const TINVertex& p, double reach,
                  std::vector<std::int32_t>& hits) {
        if (speed::useAvx()) return sortTierFour(tier, count, p, reach, hits);
        sortTierTail(tier, 0, count, p, reach, hits);
    }

    // Four circles at a time: the tests of every block of four are made
    // first (tin_circles_avx.cpp, the same products, sums and comparisons
    // as sortTierTail), then the blocks are sorted from the end down. Sorting
    // a circle changes no slot below it, so the tests made first are the
    // tests the circles would meet in turn.
    void sortTierFour(int tier, std::size_t count, const TINVertex& p, double reach,
                      std::vector<std::int32_t>& hits) {
        const std::size_t blocks = count / 4;
        sortTierTail(tier, blocks * 4, count, p, reach, hits);
        const Tier& t = tiers_[tier];
        insideMasks_.resize(blocks);
        farMasks_.resize(blocks);
        tincircles::tierMasksAvx({t.circles.xc.data(), t.circles.yc.data(), t.circles.rsqr.data(),
                                  t.circles.id.data(), blocks * 4},
                                 t.hi.data(), p.x, p.y, reach, 1.0 + kMargin, insideMasks_.data(),
                                 farMasks_.data());
        const int stays = tier == kFar ? 15 : 0;
        for (std::size_t b = blocks; b-- > 0;) {
            const int inside = insideMasks_[b], far = farMasks_[b];
            if (inside == 0 && far == stays) continue;
            for (int lane = 3; lane >= 0; --lane)
                sortOne(tier, 4 * b + lane, (inside >> lane) & 1, (far >> lane) & 1, hits);
        }
    }

    const std::vector<TINVertex>& v_;
    std::size_t n_;
    double ox_ = 0.0, oy_ = 0.0, size_ = 1.0;
    int levels_ = 0;
    std::size_t levelOffset_[12] = {};
    double cellSize_[12] = {};
    std::vector<std::vector<Entry>> cells_;
    static constexpr int kWideLevels = 4;
    int wideLevels_ = 0;
    std::size_t wideCells_ = 0;
    std::vector<Column> columns_;
    static constexpr double kReachSteps = 16.0;
    bool byTravel_ = false;
    bool fresh_ = true;  // no anchor yet
    double reach_ = 0.0, travelled_ = 0.0;
    std::int32_t sinceAnchor_ = 0;
    double lastX_ = 0.0, lastY_ = 0.0;
    Tier tiers_[3];
    std::vector<std::uint8_t> insideMasks_, farMasks_;
    std::vector<std::int32_t> order_;
    std::vector<IndexedTriangle> tri_;
    std::vector<std::int32_t> pos_;
    std::vector<Where> where_;
    std::vector<std::int32_t> freeIds_;
};

struct Edge {
    std::int32_t start = 0;
    std::int32_t end = 0;
};

// Clears every pair of opposite edges as a pairwise scan of the buffer
// does: each edge still standing, in buffer order, cancels with the first
// later standing edge that runs the other way. Within one pair of corners
// that is first come, first matched, so long buffers are grouped by their
// corners and matched in buffer order.
void cancelSharedEdges(std::vector<Edge>& edges) {
    const std::size_t e = edges.size();
    if (e <= 48) {
        for (std::size_t a = 0; a + 1 < e; ++a) {
            if (edges[a].start == 0 || edges[a].end == 0) continue;
            for (std::size_t b = a + 1; b < e; ++b) {
                if (edges[b].start == 0 || edges[b].end == 0) continue;
                if (edges[a].start == edges[b].end && edges[a].end == edges[b].start) {
                    edges[a] = {};
                    edges[b] = {};
                    break;
                }
            }
        }
        return;
    }
    // A table of the corner pairs met so far, each with the queue of its
    // edges still waiting for an opposite one (they all run the same way).
    std::size_t size = 64;
    while (size < 2 * e) size *= 2;
    struct Slot {
        std::uint64_t key = 0;  // 0: empty (no edge has corner 0 here)
        std::int32_t head = -1, tail = -1;
    };
    static thread_local std::vector<Slot> table;
    static thread_local std::vector<std::int32_t> next;
    table.assign(size, Slot{});
    next.assign(e, -1);
    for (std::size_t k = 0; k < e; ++k) {
        if (edges[k].start == 0 || edges[k].end == 0) continue;
        const auto lo = static_cast<std::uint32_t>(std::min(edges[k].start, edges[k].end));
        const auto hi = static_cast<std::uint32_t>(std::max(edges[k].start, edges[k].end));
        const std::uint64_t key = (std::uint64_t{lo} << 32) | hi;
        std::size_t h = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 40) & (size - 1);
        while (table[h].key != 0 && table[h].key != key) h = (h + 1) & (size - 1);
        Slot& slot = table[h];
        slot.key = key;
        const auto idx = static_cast<std::int32_t>(k);
        if (slot.head >= 0) {
            const Edge& w = edges[static_cast<std::size_t>(slot.head)];
            if (w.start == edges[k].end && w.end == edges[k].start) {
                const std::int32_t matched = slot.head;
                slot.head = next[static_cast<std::size_t>(matched)];
                if (slot.head < 0) slot.tail = -1;
                edges[static_cast<std::size_t>(matched)] = {};
                edges[k] = {};
                continue;
            }
            next[static_cast<std::size_t>(slot.tail)] = idx;
            slot.tail = idx;
        } else {
            slot.head = slot.tail = idx;
        }
    }
}

}  // namespace

std::int32_t delaunayTriangulate(TinTriangulation& tin, std::size_t n, TinLargeCircles largeCircles,
                                 const ProgressFn& reportTo) {
    tin.triangleList.assign(1, IndexedTriangle{});
    tin.triangleCount = 0;
    if (n == 0) return 0;
    placeSuperTriangle(tin, n);
    const std::vector<TINVertex>& v = tin.vertexList;
    ThrottledProgress progress(reportTo);
    Insertion list(v, n, largeCircles);
    const auto super = static_cast<std::int32_t>(n);
    list.append({super + 1, super + 2, super + 3});

    std::vector<std::int32_t> hits;
    std::vector<std::int32_t> positions;
    std::vector<Edge> edges;
    for (std::size_t i = 1; i <= n; ++i) {
        edges.clear();
        if (list.count() > 0) {
            list.collect(v[i], hits);
            positions.clear();
            for (std::int32_t id : hits) positions.push_back(list.positionOf(id));
            std::sort(positions.begin(), positions.end());
            // The scan's order: at the lowest position still to be removed,
            // remove the triangle there and test the one moved in from the
            // end, which is removed too when it is the highest one left.
            std::size_t front = 0, back = positions.size();
            while (front < back) {
                const std::int32_t at = positions[front++];
                for (;;) {
                    const std::int32_t last = list.count();
                    const IndexedTriangle t = list.triangle(list.idAt(at));
                    edges.push_back({t.corner1, t.corner2});
                    edges.push_back({t.corner2, t.corner3});
                    edges.push_back({t.corner3, t.corner1});
                    list.removeAt(at);
                    if (at == last) break;
                    if (front < back && positions[back - 1] == last) {
                        --back;
                        continue;
                    }
                    break;
                }
            }
        }
        cancelSharedEdges(edges);
        const auto point = static_cast<std::int32_t>(i);
        for (const Edge& e : edges)
            if (e.start != 0 && e.end != 0) list.append({e.start, e.end, point});
        progress.report(i, n);
    }

    // Drop the triangles that touch the super-triangle: in list order, each
    // replaced by the last one, which is tested next.
    std::vector<IndexedTriangle>& out = tin.triangleList;
    const std::int32_t total = list.count();
    out.resize(static_cast<std::size_t>(total) + 1);
    for (std::int32_t p = 1; p <= total; ++p) out[p] = list.triangle(list.idAt(p));
    std::int32_t t = total;
    auto touches = [super](const IndexedTriangle& tr) {
        return tr.corner1 > super || tr.corner2 > super || tr.corner3 > super;
    };
    std::int32_t j = 0;
    while (j < t) {
        ++j;
        if (touches(out[j])) {
            out[j] = out[t];
            --j;
            --t;
        }
    }
    out.resize(static_cast<std::size_t>(t) + 1);
    tin.triangleCount = t;
    return t;
}

}  // namespace kuv
