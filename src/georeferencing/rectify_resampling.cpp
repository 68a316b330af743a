#include "georeferencing/rectify_resampling.h"

#include <vector>

#include "georeferencing/resampling.h"

namespace kuv {

void rectifyCorners(RectifyRunState& s, const FitState& forward) {
    const RectifyRunState fresh;
    s.minTargetX = fresh.minTargetX;
    s.maxTargetX = fresh.maxTargetX;
    s.minTargetY = fresh.minTargetY;
    s.maxTargetY = fresh.maxTargetY;
    const double corners[4][2] = {
        {s.inWest, s.inNorth}, {s.inEast, s.inNorth}, {s.inWest, s.inSouth}, {s.inEast, s.inSouth}};
    for (const auto& c : corners) {
        double x = c[0], y = c[1];
        transformPoint(forward, x, y);
        if (x < s.minTargetX) s.minTargetX = x;
        if (x > s.maxTargetX) s.maxTargetX = x;
        if (y < s.minTargetY) s.minTargetY = y;
        if (y > s.maxTargetY) s.maxTargetY = y;
    }
}

namespace {

// Sample points of one output row through the polynomial of K terms: zx
// are the points' standardised x, zy the row's standardised y. The terms
// are the products of polynomialTerms and the sums run in term order from
// 0, as applyPolynomial has them, so every point has its bits; the
// products of the row's own terms with their coefficients are made once a
// row, and the loop runs on vectors.
template <int K>
void mapRow(const FitState& fit, const double* zx, double zy, int n, double* inX, double* inY) {
    const double* a = fit.coefX.data();
    const double* b = fit.coefY.data();
    const double meanX = fit.meanToX, sdX = fit.sdToX, meanY = fit.meanToY, sdY = fit.sdToY;
    const double zy2 = zy * zy;
    const double zy3 = zy2 * zy;
    const double a0 = 0 + a[0] * 1.0, b0 = 0 + b[0] * 1.0;
    const double a1 = a[1], b1 = b[1];
    const double a2y = a[2] * zy, b2y = b[2] * zy;
    double a3 = 0, a4 = 0, a5y = 0, b3 = 0, b4 = 0, b5y = 0;
    double a6 = 0, a7 = 0, a8 = 0, a9y = 0, b6 = 0, b7 = 0, b8 = 0, b9y = 0;
    if constexpr (K >= 6) {
        a3 = a[3], a4 = a[4], a5y = a[5] * zy2;
        b3 = b[3], b4 = b[4], b5y = b[5] * zy2;
    }
    if constexpr (K == 10) {
        a6 = a[6], a7 = a[7], a8 = a[8], a9y = a[9] * zy3;
        b6 = b[6], b7 = b[7], b8 = b[8], b9y = b[9] * zy3;
    }
    for (int c = 0; c < n; ++c) {
        const double x = zx[c];
        double px = a0 + a1 * x;
        double py = b0 + b1 * x;
        px = px + a2y;
        py = py + b2y;
        if constexpr (K >= 6) {
            const double x2 = x * x;
            const double xy = x * zy;
            px = px + a3 * x2;
            py = py + b3 * x2;
            px = px + a4 * xy;
            py = py + b4 * xy;
            px = px + a5y;
            py = py + b5y;
            if constexpr (K == 10) {
                const double x3 = x2 * x;
                const double x2y = x2 * zy;
                const double xy2 = x * zy2;
                px = px + a6 * x3;
                py = py + b6 * x3;
                px = px + a7 * x2y;
                py = py + b7 * x2y;
                px = px + a8 * xy2;
                py = py + b8 * xy2;
                px = px + a9y;
                py = py + b9y;
            }
        }
        inX[c] = meanX + sdX * px;
        inY[c] = meanY + sdY * py;
    }
}

bool resample(BorderedGrid& output, BorderedGrid& input, float background, const RectifyRunState& s,
              const FitState& fit, ResampleMethod method) {
    const GridExtent out{s.maxTargetY, s.minTargetY, s.maxTargetX,
                         s.minTargetX, s.outCols,    s.outRows};
    const GridExtent in{s.inNorth, s.inSouth, s.inEast, s.inWest, s.inCols, s.inRows};
    const int k = static_cast<int>(fit.coefX.size());
    if (k != termCount(fit.type) || static_cast<int>(fit.coefY.size()) != k) {
        input.release();  // a fit that failed has no coefficients
        return false;
    }
    // The standardised x of the row's sample points, the same in every row
    // (the core's sample x of each column), made once before the rows.
    std::vector<double> zx(static_cast<std::size_t>(out.cols));
    for (int c = 1; c <= out.cols; ++c)
        zx[static_cast<std::size_t>(c - 1)] = (sampleX(out, c) - fit.meanFromX) / fit.sdFromX;
    const RowMapping map = [&](double y, const double*, int n, double* inX, double* inY) {
        const double zy = (y - fit.meanFromY) / fit.sdFromY;
        if (k == 3)
            mapRow<3>(fit, zx.data(), zy, n, inX, inY);
        else if (k == 6)
            mapRow<6>(fit, zx.data(), zy, n, inX, inY);
        else
            mapRow<10>(fit, zx.data(), zy, n, inX, inY);
    };
    if (s.caption) s.caption(kRectifyStatus);
    const bool ok =
        resampleGrid(output, input, background, out, in, method, map, [&](int done, int rows) {
            if (s.progressBar) s.progressBar(static_cast<float>(done) / static_cast<float>(rows));
        });
    if (ok && s.caption) s.caption(kRectifyWriting);
    return ok;
}

}  // namespace

bool resampleNearest(BorderedGrid& output, BorderedGrid& input, float backgroundValue,
                     const RectifyRunState& state, const FitState& fit) {
    return resample(output, input, backgroundValue, state, fit, ResampleMethod::Nearest);
}

bool resampleBilinear(BorderedGrid& output, BorderedGrid& input, float backgroundValue,
                      const RectifyRunState& state, const FitState& fit) {
    return resample(output, input, backgroundValue, state, fit, ResampleMethod::Bilinear);
}

}  // namespace kuv
