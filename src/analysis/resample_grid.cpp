#include "analysis/resample_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "raster/ring_value.h"
#include "raster/rounding.h"
#include "raster/row_blocks.h"

namespace kuv {

namespace {

struct Geometry {
    double xmin, xmax, ymin, ymax, cx, cy;
    int cols, rows;
};

Geometry geometryOf(const ImageHeader& h) {
    Geometry g;
    g.cols = h.cols;
    g.rows = h.rows;
    g.xmin = std::min(h.east, h.west);
    g.xmax = std::max(h.east, h.west);
    g.ymin = std::min(h.north, h.south);
    g.ymax = std::max(h.north, h.south);
    g.cx = (g.xmax - g.xmin) / h.cols;
    g.cy = (g.ymax - g.ymin) / h.rows;
    return g;
}

double clampTo(double v, int last) {
    return v < 0.0 ? 0.0 : (v > last ? static_cast<double>(last) : v);
}

// The a = −1 kernel's weights for the offsets −1, 0, 1, 2.
void cubicWeights(double t, double w[4]) {
    w[0] = -t * (1.0 - t) * (1.0 - t);
    w[1] = 1.0 - 2.0 * t * t + t * t * t;
    w[2] = t * (1.0 + t - t * t);
    w[3] = -t * t * (1.0 - t);
}

}  // namespace

namespace {

// The destination columns (or rows): whether each centre lies within the
// source's extent (on its edge counts as inside; no number does not), and
// its source position. Columns and rows are apart: every cell of a column
// has its column's px, every cell of a row its row's py, formed by the one
// expression of the rule, so working them out once changes no bit.
struct Positions {
    std::vector<char> inside;
    std::vector<double> p;
};

Positions columnPositions(const Geometry& s, const Geometry& d) {
    const double shift = (d.xmin - s.xmin) / s.cx, scale = d.cx / s.cx;
    Positions c;
    c.inside.resize(static_cast<std::size_t>(d.cols));
    c.p.resize(static_cast<std::size_t>(d.cols));
    for (int j = 0; j < d.cols; ++j) {
        const double x = d.xmin + d.cx * (j + 0.5);
        c.inside[static_cast<std::size_t>(j)] = x >= s.xmin && x <= s.xmax;
        c.p[static_cast<std::size_t>(j)] = shift + (j + 0.5) * scale - 0.5;
    }
    return c;
}

Positions rowPositions(const Geometry& s, const Geometry& d) {
    const double shift = (s.ymax - d.ymax) / s.cy, scale = d.cy / s.cy;
    Positions r;
    r.inside.resize(static_cast<std::size_t>(d.rows));
    r.p.resize(static_cast<std::size_t>(d.rows));
    for (int i = 0; i < d.rows; ++i) {
        const double y = d.ymax - d.cy * (i + 0.5);
        r.inside[static_cast<std::size_t>(i)] = y >= s.ymin && y <= s.ymax;
        r.p[static_cast<std::size_t>(i)] = shift + (i + 0.5) * scale - 0.5;
    }
    return r;
}

// The destination cells in bands of columns, each band row by row, so that
// both grids are read along their rows; every cell's value depends on its
// own position only, so the order changes nothing. The bands go in strips
// over the threads (each band's cells written by one thread); `columnDone`
// follows each band with its last column, in order, on the calling thread.
// value(j, i) is the method's value of an inside cell.
constexpr int kBand = 64;

template <class Value>
void visitCells(const Geometry& d, const Positions& columns, const Positions& rows,
                BorderedGrid& destination,
                const std::function<void(int column, int columns)>& columnDone,
                const Value& value) {
    const auto band = [&](int j0) {
        const int j1 = std::min(d.cols, j0 + kBand);
        for (int i = 0; i < d.rows; ++i) {
            if (!rows.inside[static_cast<std::size_t>(i)]) continue;
            float* out = destination.rowPtr(i + 1) + 1;
            for (int j = j0; j < j1; ++j)
                if (columns.inside[static_cast<std::size_t>(j)]) out[j] = value(j, i);
        }
    };
    const long long bands = (d.cols + kBand - 1) / kBand;
    speed::forEachStripInOrder(
        bands,
        [&](long long first, long long end) {
            for (auto b = first; b < end; ++b) band(static_cast<int>(b) * kBand);
        },
        [&](long long first, long long end) {
            if (columnDone)
                for (auto b = first; b < end; ++b)
                    columnDone(std::min<int>(d.cols, static_cast<int>(b + 1) * kBand), d.cols);
            return true;
        });
}

// The bilinear terms of one column (or row) position p over `count` source
// columns: p clamped, the nearest index n, whether p is n exactly, and the
// block's first index and offset for either side of the other axis. The
// case table takes the block on n's upper side when p > n, on its lower
// side when p < n, and at p = n the upper side when the other axis's
// position is at or above its own nearest index and the lower side when
// below it; for the row axis, `upper` is used whatever the column.
struct BilinearAxis {
    std::vector<int> n, upper, lower;
    std::vector<double> dUpper, dLower;
    std::vector<char> whole;
    std::vector<char> atOrAbove;  // p >= n

    BilinearAxis(const Positions& pos, int count) {
        const std::size_t m = pos.p.size();
        n.resize(m), upper.resize(m), lower.resize(m), dUpper.resize(m), dLower.resize(m);
        whole.resize(m), atOrAbove.resize(m);
        for (std::size_t k = 0; k < m; ++k) {
            if (!pos.inside[k]) continue;
            const double p = clampTo(pos.p[k], count - 1);
            const int i = static_cast<int>(nearestEven(p));
            n[k] = i;
            whole[k] = p == i;
            atOrAbove[k] = p >= i;
            upper[k] = p >= i ? i : i - 1;
            lower[k] = p <= i ? i - 1 : i;
            dUpper[k] = p - upper[k];
            dLower[k] = p - lower[k];
        }
    }
};

// The cubic terms of one position: p clamped, its floor and the kernel's
// four weights.
struct CubicAxis {
    std::vector<int> base;
    std::vector<double> w;  // four a position

    CubicAxis(const Positions& pos, int count) {
        const std::size_t m = pos.p.size();
        base.resize(m);
        w.resize(4 * m);
        for (std::size_t k = 0; k < m; ++k) {
            if (!pos.inside[k]) continue;
            const double p = clampTo(pos.p[k], count - 1);
            const int i = static_cast<int>(std::floor(p));
            base[k] = i;
            cubicWeights(p - i, &w[4 * k]);
        }
    }
};

// The method's value of an inside cell (j, i), each with the tables of its
// rule worked out once.
struct NearestCells {
    // The half-even rounded, clamped position of every column and row (the
    // tests hold it to a cell-by-cell transcription).
    std::vector<int> column;
    std::vector<const float*> row;

    NearestCells(const BorderedGrid& source, const Geometry& s, const Geometry& d,
                 const Positions& columns, const Positions& rows)
        : column(static_cast<std::size_t>(d.cols), 0),
          row(static_cast<std::size_t>(d.rows), nullptr) {
        for (int j = 0; j < d.cols; ++j)
            if (columns.inside[static_cast<std::size_t>(j)])
                column[static_cast<std::size_t>(j)] = static_cast<int>(
                    clampTo(nearestEven(columns.p[static_cast<std::size_t>(j)]), s.cols - 1));
        for (int i = 0; i < d.rows; ++i)
            if (rows.inside[static_cast<std::size_t>(i)])
                row[static_cast<std::size_t>(i)] =
                    source.rowPtr(
                        static_cast<int>(
                            clampTo(nearestEven(rows.p[static_cast<std::size_t>(i)]), s.rows - 1)) +
                        1) +
                    1;
    }
    float operator()(int j, int i) const {
        return row[static_cast<std::size_t>(i)][column[static_cast<std::size_t>(j)]];
    }
};

struct BilinearCells {
    const BorderedGrid& source;
    BilinearAxis cx, cy;

    BilinearCells(const BorderedGrid& g, const Geometry& s, const Positions& columns,
                  const Positions& rows)
        : source(g), cx(columns, s.cols), cy(rows, s.rows) {}
    // Source cell (c, r) from the centre of column and row 0; the ring is
    // column and row -1 and cols and rows.
    float at(int c, int r) const { return source(c + 1, r + 1); }
    float operator()(int j, int i) const {
        const auto jj = static_cast<std::size_t>(j), ii = static_cast<std::size_t>(i);
        const float nearestValue = at(cx.n[jj], cy.n[ii]);
        if (cx.whole[jj] && cy.whole[ii]) return nearestValue;
        const bool upper = cy.atOrAbove[ii];
        const int c0 = upper ? cx.upper[jj] : cx.lower[jj];
        const int r0 = cy.upper[ii];
        const double dx = upper ? cx.dUpper[jj] : cx.dLower[jj];
        const double dy = cy.dUpper[ii];
        // The ring and 999999 cells take the nearest cell's value.
        const auto z = [&](int cc, int rr) {
            const float v = at(cc, rr);
            return static_cast<double>(v == kRingValue ? nearestValue : v);
        };
        return static_cast<float>(z(c0, r0) * (1 - dx) * (1 - dy) + z(c0 + 1, r0) * dx * (1 - dy) +
                                  z(c0, r0 + 1) * (1 - dx) * dy + z(c0 + 1, r0 + 1) * dx * dy);
    }
};

struct CubicCells {
    const BorderedGrid& source;
    CubicAxis cx, cy;
    int lastCol, lastRow;

    CubicCells(const BorderedGrid& g, const Geometry& s, const Positions& columns,
               const Positions& rows)
        : source(g), cx(columns, s.cols), cy(rows, s.rows), lastCol(s.cols), lastRow(s.rows) {}
    float at(int c, int r) const { return source(c + 1, r + 1); }
    float operator()(int j, int i) const {
        const auto jj = static_cast<std::size_t>(j), ii = static_cast<std::size_t>(i);
        const int c = cx.base[jj], r = cy.base[ii];
        const double* wx = &cx.w[4 * jj];
        const double* wy = &cy.w[4 * ii];
        const float centre = at(c, r);
        // The padded copy's value: 999999 outside the image, and 999999
        // taking the value at (c, r); the cells are read through the bounds
        // test.
        const auto v = [&](int cc, int rr) {
            const bool inside = cc >= 0 && cc < lastCol && rr >= 0 && rr < lastRow;
            const float value = inside ? at(cc, rr) : kRingValue;
            return static_cast<double>(value == kRingValue ? centre : value);
        };
        double sum = 0.0;
        for (int m = -1; m <= 2; ++m) {
            const double row = wx[0] * v(c - 1, r + m) + wx[1] * v(c, r + m) +
                               wx[2] * v(c + 1, r + m) + wx[3] * v(c + 2, r + m);
            sum += wy[m + 1] * row;
        }
        return static_cast<float>(sum);
    }
};

}  // namespace

// The geometry of both grids, the positions of the destination's columns
// and rows, and the tables of the one method's rule.
struct ResampleRows::Tables {
    Geometry s, d;
    Positions columns, rows;
    ResampleMethod method;
    std::optional<NearestCells> nearest;
    std::optional<BilinearCells> bilinear;
    std::optional<CubicCells> cubic;

    Tables(const BorderedGrid& source, const ImageHeader& sourceHeader,
           const ImageHeader& destinationHeader, ResampleMethod m)
        : s(geometryOf(sourceHeader)),
          d(geometryOf(destinationHeader)),
          columns(columnPositions(s, d)),
          rows(rowPositions(s, d)),
          method(m) {
        switch (method) {
            case ResampleMethod::Nearest:
                nearest.emplace(source, s, d, columns, rows);
                break;
            case ResampleMethod::Bilinear:
                bilinear.emplace(source, s, columns, rows);
                break;
            case ResampleMethod::Cubic:
                cubic.emplace(source, s, columns, rows);
                break;
        }
    }

    // Calls f with the method's cells.
    template <class F>
    void withCells(F&& f) const {
        switch (method) {
            case ResampleMethod::Nearest:
                f(*nearest);
                break;
            case ResampleMethod::Bilinear:
                f(*bilinear);
                break;
            case ResampleMethod::Cubic:
                f(*cubic);
                break;
        }
    }
};

void resampleGrid(const BorderedGrid& source, const ImageHeader& sourceHeader,
                  BorderedGrid& destination, const ImageHeader& destinationHeader,
                  ResampleMethod method,
                  const std::function<void(int column, int columns)>& columnDone) {
    const ResampleRows::Tables t(source, sourceHeader, destinationHeader, method);
    t.withCells([&](const auto& cells) {
        visitCells(t.d, t.columns, t.rows, destination, columnDone, cells);
    });
}

ResampleRows::ResampleRows(const BorderedGrid& source, const ImageHeader& sourceHeader,
                           const ImageHeader& destinationHeader, ResampleMethod method)
    : tables_(std::make_unique<const Tables>(source, sourceHeader, destinationHeader, method)) {}

ResampleRows::~ResampleRows() = default;

bool ResampleRows::rowInside(int i) const {
    return tables_->rows.inside[static_cast<std::size_t>(i)] != 0;
}

bool ResampleRows::columnInside(int j) const {
    return tables_->columns.inside[static_cast<std::size_t>(j)] != 0;
}

void ResampleRows::fillRow(int i, float* row) const {
    const Tables& t = *tables_;
    if (!t.rows.inside[static_cast<std::size_t>(i)]) return;
    const char* inside = t.columns.inside.data();
    const int cols = t.d.cols;
    t.withCells([&](const auto& cells) {
        for (int j = 0; j < cols; ++j)
            if (inside[j]) row[j] = cells(j, i);
    });
}

}  // namespace kuv
