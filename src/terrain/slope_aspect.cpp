#include "terrain/slope_aspect.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "raster/image_io.h"
#include "raster/neighbours.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"
#include "terrain/derivative_files.h"

namespace kuv {

namespace {

using terrain::kPi;

// First differences of the cell at `z` with the edge rule: a neighbour
// holding the ring value lies outside the DEM. East is tested before west,
// north before south.
struct Differences {
    std::ptrdiff_t width;
    float g, twoG;

    float dzdx(const float* z) const {
        const bool eastOut = z[1] == kRingValue, westOut = z[-1] == kRingValue;
        if (eastOut) return westOut ? 0.0f : (z[0] - z[-1]) / g;
        if (westOut) return (z[1] - z[0]) / g;
        return (z[1] - z[-1]) / twoG;
    }
    float dzdy(const float* z) const {
        const bool northOut = z[-width] == kRingValue, southOut = z[width] == kRingValue;
        if (northOut) return southOut ? 0.0f : (z[0] - z[width]) / g;
        if (southOut) return (z[-width] - z[0]) / g;
        return (z[-width] - z[width]) / twoG;
    }
    // Inside the DEM every neighbour is a data cell.
    float dzdxInside(const float* z) const { return (z[1] - z[-1]) / twoG; }
    float dzdyInside(const float* z) const { return (z[-width] - z[width]) / twoG; }
};

Differences differencesFor(const BorderedGrid& dem, float cellSize) {
    return {static_cast<std::ptrdiff_t>(dem.width()), cellSize, 2.0f * cellSize};
}

inline float slopeDegrees(float dx, float dy) {
    const double G = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    return static_cast<float>(std::atan(G) * 180.0 / kPi);
}

inline float slopePercent(float dx, float dy) {
    const double G = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    return static_cast<float>(100.0 * G);
}

// Rounds an angle of 0 to 90 degrees to three decimals, halves to even:
// adding 2^52 to the thousandfold value (below 2^52) leaves its nearest
// integer, ties going to the even one, as the default rounding mode rounds.
inline double roundThousandths(double degrees) {
    constexpr double kTwo52 = 4503599627370496.0;
    return ((degrees * 1000.0 + kTwo52) - kTwo52) / 1000.0;
}

}  // namespace

SlopeUnits slopeUnitsFromText(const std::string& slopeUnits) {
    return slopeUnits == "degrees" ? SlopeUnits::Degrees : SlopeUnits::Percent;
}

BorderedGrid slopeGrid(const BorderedGrid& dem, float cellSize, SlopeUnits units) {
    BorderedGrid out = terrain::ringlessGrid(dem.cols(), dem.rows());
    const Differences d = differencesFor(dem, cellSize);
    if (units == SlopeUnits::Degrees) {
        terrain::cellPass(
            dem, out, [&](const float* z) { return slopeDegrees(d.dzdx(z), d.dzdy(z)); },
            [&](const float* z) { return slopeDegrees(d.dzdxInside(z), d.dzdyInside(z)); });
    } else {
        terrain::cellPass(
            dem, out, [&](const float* z) { return slopePercent(d.dzdx(z), d.dzdy(z)); },
            [&](const float* z) { return slopePercent(d.dzdxInside(z), d.dzdyInside(z)); });
    }
    return out;
}

BorderedGrid aspectGrid(const BorderedGrid& dem, float cellSize, const ProgressFn& progress) {
    const int cols = dem.cols(), rows = dem.rows();
    BorderedGrid out = terrain::ringlessGrid(cols, rows);
    const Differences d = differencesFor(dem, cellSize);
    // Each row in two steps: the differences, quotients and quarter turns
    // of all its cells (a loop the compiler runs on vectors), then the arc
    // tangents. A turn of 0 marks a level cell.
    std::vector<double> ratio(static_cast<std::size_t>(cols)), turn(ratio.size());
    auto prepare = [&](int c, float dx, float dy) {
        const bool level = dx == 0.0f && dy == 0.0f;
        const double x = dx == 0.0f ? 0.00001f : dx;
        ratio[c - 1] = static_cast<double>(dy) / x;
        // x / |x| is exactly ±1 for the non-zero x here.
        turn[c - 1] = level ? 0.0 : std::copysign(90.0, x);
    };
    for (int r = 1; r <= rows; ++r) {
        const float* z = dem.rowPtr(r);
        if (r == 1 || r == rows || cols <= 2) {
            for (int c = 1; c <= cols; ++c) prepare(c, d.dzdx(z + c), d.dzdy(z + c));
        } else {
            prepare(1, d.dzdx(z + 1), d.dzdy(z + 1));
            for (int c = 2; c < cols; ++c) prepare(c, d.dzdxInside(z + c), d.dzdyInside(z + c));
            prepare(cols, d.dzdx(z + cols), d.dzdy(z + cols));
        }
        float* o = out.rowPtr(r);
        for (int c = 0; c < cols; ++c) {
            const float aspect =
                static_cast<float>(180.0 - std::atan(ratio[c]) * 180.0 / kPi + turn[c]);
            o[c] = turn[c] == 0.0 ? -1.0f : aspect;
        }
        if (progress) progress(static_cast<float>(r) / static_cast<float>(rows));
    }
    return out;
}

BorderedGrid slopeD8Grid(const BorderedGrid& dem, float cellSize) {
    BorderedGrid out = terrain::ringlessGrid(dem.cols(), dem.rows());
    const d8::Offsets off(dem.width());
    const double diagonalDistance = d8::kDiagonal * static_cast<double>(cellSize);
    // The slope to a neighbour is (z neighbour − z) / d: a single-precision
    // quotient for E, S, W and N, a double one (d = 1.4142 g) for the
    // diagonals. Both quotients rise with the neighbour's value, so the
    // least slope of each kind is the slope to its lowest neighbour; the
    // steepest drop is the lesser of the two.
    auto cell = [&](const float* z) {
        const float centre = z[0];
        const float lowestCardinal =
            std::min(std::min(z[off[1]], z[off[3]]), std::min(z[off[5]], z[off[7]]));
        const float lowestDiagonal =
            std::min(std::min(z[off[0]], z[off[2]]), std::min(z[off[4]], z[off[6]]));
        const double cardinal = static_cast<float>((lowestCardinal - centre) / cellSize);
        const double diagonal = static_cast<double>(lowestDiagonal - centre) / diagonalDistance;
        const double m = diagonal <= cardinal ? diagonal : cardinal;
        if (m >= 0.0) return 0.0f;
        return static_cast<float>(roundThousandths(std::atan(-m) * 180.0 / kPi));
    };
    terrain::cellPass(dem, out, cell, cell);
    return out;
}

namespace {

// Read, compute, write: the body every file procedure shares.
}  // namespace

}  // namespace kuv
