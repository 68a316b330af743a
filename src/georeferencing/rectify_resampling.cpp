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

bool resample(BorderedGrid& output, BorderedGrid& input, float background, const RectifyRunState& s,
              const FitState& fit, ResampleMethod method) {
    const GridExtent out{s.maxTargetY, s.minTargetY, s.maxTargetX,
                         s.minTargetX, s.outCols,    s.outRows};
    const GridExtent in{s.inNorth, s.inSouth, s.inEast, s.inWest, s.inCols, s.inRows};
    const int k = static_cast<int>(fit.coefX.size());
    // The standardised x of every column and its powers, once.
    std::vector<double> zx, zx2;
    const RowMapping map = [&](double y, const double* xs, int n, double* inX, double* inY) {
        if (zx.empty()) {
            zx.resize(static_cast<std::size_t>(n));
            zx2.resize(static_cast<std::size_t>(n));
            for (int c = 0; c < n; ++c) {
                zx[static_cast<std::size_t>(c)] = (xs[c] - fit.meanFromX) / fit.sdFromX;
                zx2[static_cast<std::size_t>(c)] =
                    zx[static_cast<std::size_t>(c)] * zx[static_cast<std::size_t>(c)];
            }
        }
        const double zy = (y - fit.meanFromY) / fit.sdFromY;
        const double zy2 = zy * zy;
        const double zy3 = zy2 * zy;
        const double* cx = fit.coefX.data();
        const double* cy = fit.coefY.data();
        for (int c = 0; c < n; ++c) {
            const double x = zx[static_cast<std::size_t>(c)];
            const double x2 = zx2[static_cast<std::size_t>(c)];
            // The terms as polynomialTerms forms them, summed in term order.
            const double t[10] = {1, x, zy, x2, x * zy, zy2, x2 * x, x2 * zy, x * zy2, zy3};
            double px = 0, py = 0;
            for (int j = 0; j < k; ++j) {
                px = px + cx[j] * t[j];
                py = py + cy[j] * t[j];
            }
            inX[c] = fit.meanToX + fit.sdToX * px;
            inY[c] = fit.meanToY + fit.sdToY * py;
        }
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
