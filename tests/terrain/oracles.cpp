/*
 * Derives slope, aspect, steepest descent, shaded relief and curvature from a bordered elevation
 * grid, working out each output cell directly from its 3 by 3 neighbourhood. Slope and aspect
 * share the one-sided difference helpers, which test for the ring value at the grid's edge. The
 * eight-neighbour slope lets the ring's height lose the comparison, the relief puts the centre
 * height in its place, and curvature overwrites the border of a private copy first. The switches
 * between float and double are part of the result, because moving a cast changes the last bits.
 */
#include "oracles.h"

#include <cmath>

#include "raster/number_text.h"

namespace kuv::oracle {

namespace {

// The value is a whole number below 2^24, so float holds it exactly and the == tests on it are
// reliable.
constexpr float kRing = 999999.0f;

// Reads of this grid must stay within 1..cols and 1..rows, since it is built without a border.
BorderedGrid result(const BorderedGrid& dem) {
    return BorderedGrid(1, dem.cols(), 1, dem.rows(), 0.0f);
}

// dz/dx: E outside -> (z - W) / g, else W outside -> (E - z) / g, else
// (E - W) / 2g; both outside -> 0.
float dzdx(const BorderedGrid& dem, int c, int r, float g) {
    const float z = dem(c, r), E = dem(c + 1, r), W = dem(c - 1, r);
    if (E == kRing && W == kRing) return 0;
    if (E == kRing) return (z - W) / g;
    if (W == kRing) return (E - z) / g;
    return (E - W) / (2 * g);
}

// dz/dy, positive where the surface rises to the north.
float dzdy(const BorderedGrid& dem, int c, int r, float g) {
    const float z = dem(c, r), N = dem(c, r - 1), S = dem(c, r + 1);
    if (N == kRing && S == kRing) return 0;
    if (N == kRing) return (z - S) / g;
    if (S == kRing) return (N - z) / g;
    return (N - S) / (2 * g);
}

}  // namespace

// With dx = 0.3 and dy = 0.4, G is 0.5, which gives 50 as a percentage or about 26.57 in degrees.
BorderedGrid slope(const BorderedGrid& dem, float g, bool degrees) {
    BorderedGrid out = result(dem);
    for (int r = 1; r <= dem.rows(); ++r) {
        for (int c = 1; c <= dem.cols(); ++c) {
            const double dx = dzdx(dem, c, r, g), dy = dzdy(dem, c, r, g);
            const double G = std::sqrt(dx * dx + dy * dy);
            if (degrees)
                out(c, r) = static_cast<float>(std::atan(G) * 180 / 3.14159);
            else
                out(c, r) = static_cast<float>(100 * G);
        }
    }
    return out;
}

BorderedGrid aspect(const BorderedGrid& dem, float g) {
    BorderedGrid out = result(dem);
    for (int r = 1; r <= dem.rows(); ++r) {
        for (int c = 1; c <= dem.cols(); ++c) {
            float dx = dzdx(dem, c, r, g);
            const float dy = dzdy(dem, c, r, g);
            if (dx == 0 && dy == 0) {
                // A level cell has no direction, so it gets -1, which the formula below does not
                // yield.
                out(c, r) = -1;
                continue;
            }
            // Keeps y / x and x / |x| finite on a purely north-south slope. With dy = 1 the
            // arctangent is then almost 90 degrees, and 180 - 90 + 90 gives 180: ground rising to
            // the north faces south.
            if (dx == 0) dx = 0.00001f;
            const double x = dx, y = dy;
            out(c, r) =
                static_cast<float>(180 - std::atan(y / x) * 180 / 3.14159 + 90 * (x / std::abs(x)));
        }
    }
    return out;
}

BorderedGrid slopeD8(const BorderedGrid& dem, float g) {
    // NE, E, SE, S, SW, W, NW, N
    const int dc[8] = {1, 1, 1, 0, -1, -1, -1, 0};
    // Even indices are the diagonals, which the k % 2 test below relies on to pick the longer
    // distance; reorder both arrays together.
    const int dr[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
    BorderedGrid out = result(dem);
    for (int r = 1; r <= dem.rows(); ++r) {
        for (int c = 1; c <= dem.cols(); ++c) {
            const float z = dem(c, r);
            double m = 0;
            for (int k = 0; k < 8; ++k) {
                const float drop = dem(c + dc[k], r + dr[k]) - z;
                double slope;
                // The diagonal quotient is formed in double, the straight one in float and then
                // widened.
                if (k % 2 == 0)
                    slope = static_cast<double>(drop) / (static_cast<double>(g) * 1.4142);
                else
                    slope = static_cast<float>(drop / g);
                // The first neighbour seeds m, so m stays positive when every neighbour is higher.
                // A ring neighbour gives a huge positive drop and cannot pass for a descent.
                if (k == 0 || slope < m) m = slope;
            }
            // Pits and flats have no descent and give 0. Otherwise a fall of 1 over a cell size of
            // 1 gives about 45.00004 degrees, rounded to 45.
            if (m >= 0)
                out(c, r) = 0;
            else
                out(c, r) = static_cast<float>(
                    roundHalfEven(std::atan(std::abs(m)) * 180 / 3.14159 * 1000) / 1000);
        }
    }
    return out;
}

BorderedGrid shadedRelief(const BorderedGrid& dem, float g, double sunAltitude) {
    const double t = std::tan(sunAltitude * 3.14159 / 180);
    const double k = 1 / std::sqrt(2.0);
    BorderedGrid out = result(dem);
    for (int r = 1; r <= dem.rows(); ++r) {
        for (int c = 1; c <= dem.cols(); ++c) {
            const float z = dem(c, r);
            auto nb = [&](int i, int j) {
                const float v = dem(i, j);
                return v == kRing ? z : v;
            };
            const float N = nb(c, r - 1), NE = nb(c + 1, r - 1), E = nb(c + 1, r),
                        SE = nb(c + 1, r + 1), S = nb(c, r + 1), SW = nb(c - 1, r + 1),
                        W = nb(c - 1, r), NW = nb(c - 1, r - 1);
            const float p = ((NE + 2 * E + SE) - (NW + 2 * W + SW)) / (8 * g);
            // Positive where the surface rises to the south, the opposite sign to dzdy.
            const float q = ((SW + 2 * S + SE) - (NW + 2 * N + NE)) / (8 * g);
            const double s = (p * t + q * k) / std::sqrt(t * t + k * k);
            // Level ground has s = 0 and gives 0.5; the root exceeds |s|, which keeps the result
            // between 0 and 1.
            out(c, r) = static_cast<float>(0.5 + 0.5 * s / std::sqrt(0.5 + s * s));
        }
    }
    return out;
}

BorderedGrid curvature(const BorderedGrid& source, float g, Curvature kind) {
    BorderedGrid dem = source;
    const int cols = dem.cols(), rows = dem.rows();
    for (int j = 1; j <= rows; ++j) {
        dem(0, j) = dem(1, j);
        dem(cols + 1, j) = dem(cols, j);
    }
    for (int i = 1; i <= cols; ++i) {
        dem(i, 0) = dem(i, 1);
        dem(i, rows + 1) = dem(i, rows);
    }
    // The corners are read only by the cross term s below, yet they must be filled or the ring
    // value would enter it.
    dem(0, 0) = dem(1, 1);
    dem(0, rows + 1) = dem(1, rows);
    dem(cols + 1, 0) = dem(cols, 1);
    dem(cols + 1, rows + 1) = dem(cols, rows);

    BorderedGrid out = result(dem);
    for (int j = 1; j <= rows; ++j) {
        for (int i = 1; i <= cols; ++i) {
            const float z = dem(i, j), N = dem(i, j - 1), NE = dem(i + 1, j - 1), E = dem(i + 1, j),
                        SE = dem(i + 1, j + 1), S = dem(i, j + 1), SW = dem(i - 1, j + 1),
                        W = dem(i - 1, j), NW = dem(i - 1, j - 1);
            const float p = (E - W) / (2 * g);
            const float q = (N - S) / (2 * g);
            const float r = (E - 2 * z + W) / (g * g);
            const float t = (N - 2 * z + S) / (g * g);
            const float s = (NE + SW - NW - SE) / (4 * (g * g));
            const double pd = p, qd = q;
            const double P = pd * pd + qd * qd;
            // P divides all three formulas, so a cell without gradient is given 0 before the
            // division.
            if (P == 0) {
                out(i, j) = 0;
                continue;
            }
            double v;
            // P^1.5 = P·√P, (1 + P)^1.5 = (1 + P)·√(1 + P), (1 + P)^0.5 = √(1 + P).
            if (kind == Curvature::Plan)
                v = (qd * qd * r - 2 * pd * qd * s + pd * pd * t) / (P * std::sqrt(P));
            else if (kind == Curvature::Profile)
                v = (pd * pd * r + 2 * pd * qd * s + qd * qd * t) /
                    (P * ((1 + P) * std::sqrt(1 + P)));
            else
                v = (qd * qd * r - 2 * pd * qd * s + pd * pd * t) / (P * std::sqrt(1 + P));
            out(i, j) = static_cast<float>(v * 180 / 3.14159);
        }
    }
    return out;
}

}  // namespace kuv::oracle
