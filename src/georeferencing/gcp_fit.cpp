/*
 * Fits a pair of polynomials that carry one set of coordinates to another by least squares, and
 * applies the result to single points. The fit works on standardized coordinates, (value - mean) /
 * deviation, and FitState keeps the means, deviations and coefficients together because they are
 * valid only as a set. transformPoint standardizes a point with the "from" figures, and
 * applyPolynomial evaluates the polynomials and scales back with the "to" figures. The term order
 * must be the same in fitting and evaluation.
 */
#include "georeferencing/gcp_fit.h"

#include <cmath>

#include "georeferencing/matrix_routines.h"

namespace kuv {

// A full polynomial of degree d in two variables has (d + 1)(d + 2) / 2 terms: 3, 6 and 10 for
// degrees 1 to 3.
int termCount(PolynomialType type) {
    switch (type) {
        case PolynomialType::Affine:
            return 3;
        case PolynomialType::SecondOrder:
            return 6;
        case PolynomialType::ThirdOrder:
            break;
    }
    return 10;
}

namespace {

// Mean and sample standard deviation by the one-pass sums; false when the
// values do not vary.
bool statistics(const std::vector<double>& v, double& mean, double& sd) {
    const double n = static_cast<double>(v.size());
    double sum = 0, sumSq = 0;
    for (double x : v) {
        sum += x;
        sumSq += x * x;
    }
    mean = sum / n;
    // For 1, 2, 3 the sums are 6 and 14, so spread = 3 x 14 - 36 = 6 and sd = (6 / (3 x 2))^0.5 =
    // 1. No values or a single one give spread 0 and so false.
    const double spread = n * sumSq - sum * sum;
    sd = std::pow(spread / (n * (n - 1)), 0.5);
    return spread > 0 && std::isfinite(sd) && sd > 0;
}

double evaluate(const std::vector<double>& coef, const double* t, int k) {
    double p = 0;
    for (int j = 0; j < k; ++j) p = p + coef[static_cast<std::size_t>(j)] * t[j];
    return p;
}

}  // namespace

// Solves the normal equations: coefficients = inverse(At A) At t, once for x and once for y with
// the same inverse. The four vectors must be equally long. On failure the coefficients and
// residuals are empty and inverseOK is false.
bool fitTransformation(const std::vector<double>& fromX, const std::vector<double>& fromY,
                       const std::vector<double>& toX, const std::vector<double>& toY,
                       PolynomialType type, bool iterative, FitState& fit,
                       std::vector<double>& residuals, FitFailure* failure) {
    FitFailure why;
    fit.type = type;
    fit.coefX.clear();
    fit.coefY.clear();
    fit.inverseOK = false;
    residuals.clear();
    const std::vector<double>* columns[4] = {&fromX, &fromY, &toX, &toY};
    double* means[4] = {&fit.meanFromX, &fit.meanFromY, &fit.meanToX, &fit.meanToY};
    double* sds[4] = {&fit.sdFromX, &fit.sdFromY, &fit.sdToX, &fit.sdToY};
    // statistics() stands first in the condition, so the figures of all four columns are filled in
    // even after a failure, while the first failing column is the one reported.
    for (int i = 0; i < 4; ++i)
        if (!statistics(*columns[i], *means[i], *sds[i]) && why.kind == FitFailure::None) {
            why.kind = FitFailure::SameValue;
            why.coordinate = i;
        }
    if (why.kind != FitFailure::None) {
        if (failure) *failure = why;
        return false;
    }
    const int n = static_cast<int>(fromX.size());
    const int k = termCount(type);
    Matrix A(n, k), tx(n, 1), ty(n, 1);
    std::vector<double> zx(static_cast<std::size_t>(n)), zy(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
        const auto s = static_cast<std::size_t>(i - 1);
        zx[s] = (fromX[s] - fit.meanFromX) / fit.sdFromX;
        zy[s] = (fromY[s] - fit.meanFromY) / fit.sdFromY;
        tx(i, 1) = (toX[s] - fit.meanToX) / fit.sdToX;
        ty(i, 1) = (toY[s] - fit.meanToY) / fit.sdToY;
        // polynomialTerms is not told the order, so there is room for ten terms; the first k are
        // used.
        double t[10];
        polynomialTerms(zx[s], zy[s], t);
        for (int j = 1; j <= k; ++j) A(i, j) = t[j - 1];
    }
    Matrix At(k, n), N(k, k), Ninv(k, k);
    matrixTranspose(A, At, n, k);
    // The sizes are the shared dimension, then the rows and columns of the result: At is k x n and
    // A is n x k, which gives k x k.
    matrixMultiply(At, A, N, n, k, k);
    const bool inverted =
        iterative ? matrixInverseIterative(N, Ninv, k) : matrixInverse(N, Ninv, k);
    if (!inverted) {
        why.kind = iterative ? FitFailure::NotConverged : FitFailure::NotInvertible;
        if (failure) *failure = why;
        return false;
    }
    Matrix v(k, 1), w(k, 1), cx(k, 1), cy(k, 1);
    matrixMultiply(At, tx, v, n, k, 1);
    matrixMultiply(At, ty, w, n, k, 1);
    matrixMultiply(Ninv, v, cx, k, k, 1);
    matrixMultiply(Ninv, w, cy, k, k, 1);
    for (int j = 1; j <= k; ++j) {
        fit.coefX.push_back(cx(j, 1));
        fit.coefY.push_back(cy(j, 1));
    }
    fit.inverseOK = true;
    residuals.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const auto s = static_cast<std::size_t>(i);
        double t[10];
        polynomialTerms(zx[s], zy[s], t);
        // Predictions are scaled back first, so a residual is a distance in target units: errors
        // of 3 and 4 give 5.
        const double px = fit.meanToX + fit.sdToX * evaluate(fit.coefX, t, k);
        const double py = fit.meanToY + fit.sdToY * evaluate(fit.coefY, t, k);
        const double dx = px - toX[s];
        const double dy = py - toY[s];
        residuals.push_back(std::pow(dx * dx + dy * dy, 0.5));
    }
    if (failure) *failure = why;
    return true;
}

namespace {

// Both polynomials of K terms at (x, y): the terms as polynomialTerms forms
// them and the sums in term order from 0, as evaluate has them, without
// the terms of the higher orders.
template <int K>
void evaluateBoth(const double* a, const double* b, double x, double y, double& px, double& py) {
    // Each term is added in a statement of its own, because regrouping the sums could change the
    // rounding against evaluate().
    px = 0 + a[0] * 1.0;
    py = 0 + b[0] * 1.0;
    px = px + a[1] * x;
    py = py + b[1] * x;
    px = px + a[2] * y;
    py = py + b[2] * y;
    if constexpr (K >= 6) {
        const double x2 = x * x, y2 = y * y, xy = x * y;
        px = px + a[3] * x2;
        py = py + b[3] * x2;
        px = px + a[4] * xy;
        py = py + b[4] * xy;
        px = px + a[5] * y2;
        py = py + b[5] * y2;
        if constexpr (K == 10) {
            const double x3 = x2 * x, x2y = x2 * y, xy2 = x * y2, y3 = y2 * y;
            px = px + a[6] * x3;
            py = py + b[6] * x3;
            px = px + a[7] * x2y;
            py = py + b[7] * x2y;
            px = px + a[8] * xy2;
            py = py + b[8] * xy2;
            px = px + a[9] * y3;
            py = py + b[9] * y3;
        }
    }
}

}  // namespace

// Expects x and y already standardized and overwrites them with target coordinates. With mean 500
// and deviation 20, a polynomial value of 0.5 becomes 510.
void applyPolynomial(const FitState& fit, double& x, double& y) {
    const int k = static_cast<int>(fit.coefX.size());
    // A failed fit has no coefficients, so k is 0 and the point becomes (0, 0).
    if (static_cast<int>(fit.coefY.size()) != k || (k != 3 && k != 6 && k != 10)) {
        x = y = 0;
        return;
    }
    double px, py;
    const double* a = fit.coefX.data();
    const double* b = fit.coefY.data();
    if (k == 3)
        evaluateBoth<3>(a, b, x, y, px, py);
    else if (k == 6)
        evaluateBoth<6>(a, b, x, y, px, py);
    else
        evaluateBoth<10>(a, b, x, y, px, py);
    x = fit.meanToX + fit.sdToX * px;
    y = fit.meanToY + fit.sdToY * py;
}

void transformPoint(const FitState& fit, double& x, double& y) {
    // With mean 100 and deviation 50, an x of 150 enters the polynomial as 1.
    x = (x - fit.meanFromX) / fit.sdFromX;
    y = (y - fit.meanFromY) / fit.sdFromY;
    applyPolynomial(fit, x, y);
}

// The headings must follow the column order of the fit: from x, from y, to x, to y. Without a
// failure the text is empty.
std::string fitFailureText(const FitFailure& failure, const char* const headings[4]) {
    switch (failure.kind) {
        case FitFailure::SameValue:
            return std::string("The GCPs in use all have the same ") +
                   headings[failure.coordinate] + " value, so the transformation cannot be fitted.";
        case FitFailure::NotInvertible:
            return kMatrixNotInvertible;
        case FitFailure::NotConverged:
            return kIterationNotConverged;
        case FitFailure::None:
            break;
    }
    return {};
}

}  // namespace kuv
