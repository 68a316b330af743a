#pragma once
// The polynomial fit of the rectification: least squares on standardised
// coordinates of the ground control points (GCPs), one polynomial for X and
// one for Y, of 3 (affine), 6 (second order) or 10 (third order) terms in
// the order 1, x, y, x^2, x*y, y^2, x^3, x^2*y, x*y^2, y^3. Every term is a
// product in one fixed order and every polynomial a sum in term order from
// 0, here, in the residuals and in the resampling alike.

#include <string>
#include <vector>

namespace kuv {

enum class PolynomialType { Affine, SecondOrder, ThirdOrder };

// 3, 6 or 10.
int termCount(PolynomialType type);

// The terms at (x, y), as many as the type has.
inline void polynomialTerms(double x, double y, double* t) {
    const double x2 = x * x, y2 = y * y;
    t[0] = 1;
    t[1] = x;
    t[2] = y;
    t[3] = x2;
    t[4] = x * y;
    t[5] = y2;
    t[6] = x2 * x;
    t[7] = x2 * y;
    t[8] = x * y2;
    t[9] = y2 * y;
}

struct FitState {
    PolynomialType type = PolynomialType::Affine;
    double meanFromX = 0, meanFromY = 0, meanToX = 0, meanToY = 0;
    double sdFromX = 0, sdFromY = 0, sdToX = 0, sdToY = 0;
    std::vector<double> coefX, coefY;  // empty unless the last fit succeeded
    bool inverseOK = false;
};

// Why a fit failed.
struct FitFailure {
    enum Kind { None, SameValue, NotInvertible, NotConverged } kind = None;
    // For SameValue: 0 from X, 1 from Y, 2 to X, 3 to Y.
    int coordinate = 0;
};

// Fits `fit` to the points (from -> to), n = fromX.size(), with the direct
// inverse or the iterative one; `residuals` gets each point's distance from
// its fitted position, in "to" units. False when a coordinate has a single
// value among the points or the normal matrix cannot be inverted: `fit`
// then has no coefficients and inverseOK false; `failure` says why.
bool fitTransformation(const std::vector<double>& fromX, const std::vector<double>& fromY,
                       const std::vector<double>& toX, const std::vector<double>& toY,
                       PolynomialType type, bool iterative, FitState& fit,
                       std::vector<double>& residuals, FitFailure* failure = nullptr);

// (x, y), standardised by the caller with the "from" statistics, to "to"
// coordinates.
void applyPolynomial(const FitState& fit, double& x, double& y);

// A point in "from" coordinates to "to" coordinates.
void transformPoint(const FitState& fit, double& x, double& y);

// The message of a failure, given the headings of the four coordinates
// ("Image X", "Image Y", "Target X", "Target Y" in the order of the call).
std::string fitFailureText(const FitFailure& failure, const char* const headings[4]);

}  // namespace kuv
