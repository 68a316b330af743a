/*
 * Multiplies, transposes and inverts matrices addressed with indices from 1, and solves linear
 * systems by repeated sweeps. matrixInverse eliminates directly, while matrixInverseIterative
 * solves for one column of the inverse at a time through solveIterative. They differ on failure:
 * the direct one leaves result untouched, the iterative one leaves the columns solved so far in
 * it. Sizes are passed separately, and the matrices must be at least that large.
 */
#include "georeferencing/matrix_routines.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace kuv {

namespace {

// A value rounded to 15 significant decimal digits.
double roundTo15Digits(double v) {
    // Zero, infinities and NaN skip the trip through text. Otherwise one digit before the point
    // and 14 after it remain, so 0.30000000000000004 comes back as 0.3.
    if (!std::isfinite(v) || v == 0) return v;
    char text[40];
    const auto written =
        std::to_chars(text, text + sizeof text, v, std::chars_format::scientific, 14);
    double back = v;
    std::from_chars(text, written.ptr, back);
    return back;
}

// The largest column sum of magnitudes.
double norm1(const Matrix& m, int size) {
    double best = 0;
    for (int c = 1; c <= size; ++c) {
        double sum = 0;
        for (int r = 1; r <= size; ++r) sum += std::fabs(m(r, c));
        if (!(sum <= best)) best = sum;  // NaN wins
    }
    return best;
}

}  // namespace

// result must not be left or right, as it is written while they are still being read.
void matrixMultiply(const Matrix& left, const Matrix& right, Matrix& result, int inner, int rows,
                    int cols) {
    for (int c = 1; c <= cols; ++c)
        for (int r = 1; r <= rows; ++r) {
            double sum = 0;
            for (int k = 1; k <= inner; ++k) sum += left(r, k) * right(k, c);
            result(r, c) = sum;
        }
}

// dest must be another matrix than source: in place, an element would be overwritten before its
// mirror image is read.
void matrixTranspose(const Matrix& source, Matrix& dest, int rows, int cols) {
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) dest(c, r) = source(r, c);
}

// Gauss-Jordan elimination on a copy of m with the identity to its right; when the left half has
// become the identity, the right half is the inverse. m is last read before result is written, so
// both may be the same matrix.
bool matrixInverse(const Matrix& m, Matrix& result, int size) {
    const int width = 2 * size;
    Matrix w(size, width);
    for (int r = 1; r <= size; ++r) {
        for (int c = 1; c <= size; ++c) w(r, c) = roundTo15Digits(m(r, c));
        w(r, size + r) = 1;
    }
    for (int p = 1; p <= size; ++p) {
        // Partial pivoting: the largest magnitude at or below p in column p.
        int best = p;
        double bestValue = std::fabs(w(p, p));
        for (int r = p + 1; r <= size; ++r) {
            const double v = std::fabs(w(r, p));
            // Comparisons with NaN are false, so without the second test a NaN on the diagonal
            // would keep its place against every later row.
            if (v > bestValue || std::isnan(bestValue)) {
                best = r;
                bestValue = v;
            }
        }
        if (!(bestValue > 0)) return false;  // 0 or not a number
        if (best != p)
            for (int c = 1; c <= width; ++c) std::swap(w(p, c), w(best, c));
        // Kept in a variable because the loop turns w(p, p) itself into 1 before the columns to
        // its right are divided. f below is saved for the same reason.
        const double q = w(p, p);
        for (int c = 1; c <= width; ++c) w(p, c) = w(p, c) / q;
        for (int r = 1; r <= size; ++r) {
            if (r == p) continue;
            const double f = w(r, p);
            for (int c = 1; c <= width; ++c) w(r, c) = -f * w(p, c) + w(r, c);
        }
    }
    Matrix inverse(size, size);
    for (int r = 1; r <= size; ++r)
        for (int c = 1; c <= size; ++c) inverse(r, c) = w(r, size + c);
    // Nonzero pivots alone do not suffice: a diagonal of 1 and 1e-13 has norms 1 and 1e13, so its
    // condition number 1e13 is refused. The negated comparison refuses NaN as well.
    const double condition = norm1(m, size) * norm1(inverse, size);
    if (!(condition <= 1e12)) return false;
    for (int r = 1; r <= size; ++r)
        for (int c = 1; c <= size; ++c) result(r, c) = inverse(r, c);
    return true;
}

// Gauss-Seidel iteration from zero. It converges for symmetric positive definite matrices, such as
// the normal matrix of a well-posed least squares fit, but not for every invertible one. The
// diagonal must have no zeros.
bool solveIterative(const Matrix& m, std::vector<double>& x, const std::vector<double>& b, int size,
                    double tolerance, int* sweeps) {
    x.assign(static_cast<std::size_t>(size), 0.0);
    std::vector<double> xOld(static_cast<std::size_t>(size), 0.0);
    int sweep = 0;
    double change = 0;
    for (;;) {
        ++sweep;
        change = 0;
        for (int i = 1; i <= size; ++i) {
            double s1 = 0, s2 = 0;
            // s1 takes values already renewed in this sweep, s2 those of the sweep before.
            for (int j = 1; j <= i - 1; ++j) s1 += x[static_cast<std::size_t>(j - 1)] * m(i, j);
            for (int j = i + 1; j <= size; ++j)
                s2 += xOld[static_cast<std::size_t>(j - 1)] * m(i, j);
            const auto k = static_cast<std::size_t>(i - 1);
            // The same as (b - s1 - s2) / m(i, i). For 4x + y = 9 and x + 2y = 4 the first sweep
            // gives 2.25 and 0.875, the second starts with 2.03125, approaching 2 and 1.
            x[k] = (s1 + s2 - b[k]) * (-(1 / m(i, i)));
            const double d = xOld[k] - x[k];
            change += d * d;
        }
        xOld = x;
        // change is a sum of squares, so a tolerance of 1e-12 means a step of length 1e-6. Without
        // convergence the loop ends after sweep 25001.
        if (sweep > 25000 || change <= tolerance) break;
    }
    if (sweeps) *sweeps = sweep;
    // Tests change and not the sweep count, since the last permitted sweep may still converge.
    if (!(change <= tolerance)) return false;
    for (double v : x)
        if (!std::isfinite(v)) return false;
    return true;
}

bool matrixInverseIterative(const Matrix& m, Matrix& result, int size,
                            const std::function<void(int column, int size)>& columnDone) {
    std::vector<double> x;
    std::vector<double> e(static_cast<std::size_t>(size), 0.0);
    for (int c = 1; c <= size; ++c) {
        // Column c of the inverse is the solution for column c of the identity.
        e.assign(static_cast<std::size_t>(size), 0.0);
        e[static_cast<std::size_t>(c - 1)] = 1;
        const bool ok = solveIterative(m, x, e, size, 1e-12);
        if (!ok) return false;
        for (int r = 1; r <= size; ++r) result(r, c) = x[static_cast<std::size_t>(r - 1)];
        if (columnDone) columnDone(c, size);
    }
    return true;
}

}  // namespace kuv
