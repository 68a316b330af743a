#pragma once
// The D-infinity facet rule of Tarboton (1997, "A new method for the
// determination of flow directions and upslope areas in grid digital
// elevation models"): the direction of steepest descent of a cell
// over the eight triangular facets between it, a cardinal neighbour e1 and
// a diagonal neighbour e2, as an azimuth in degrees clockwise from north on
// a 0.1 degree raster (north is 360, never 0), or -1 where no neighbour is
// strictly lower.
//
// Every D-infinity pointer of the system (the flow routing tool's pointer
// grid, the in-memory pointer of the compound indices, the pointer of mass
// accumulation) is this one function, so the same elevations give the same
// azimuths wherever they are routed. (createDinfPointer, the grid of the
// flow routing tool and the compound indices, works a whole row at a time
// and is tested equal to this function bit for bit.)
//
// The arithmetic, kept exactly:
// - s1 = (z0 - z1) / g and s2 = (z1 - z2) / g are single-precision
//   quotients of single-precision elevations over the single-precision cell
//   size, and so is s2 / s1; the slope towards e1 alone is s1's quotient;
// - the arctangent, the slope sqrt(s1^2 + s2^2) of a facet with both
//   neighbours lower and the diagonal slope (z0 - z2) / (1.4142 g) are
//   double precision, and the best slope is compared in double precision;
// - the angle inside a facet is clamped to 0 .. atan(1) (the library's
//   atan(1), the exact quarter of pi);
// - pi is 3.141592654 for the quarter turns and the conversion to degrees,
//   the diagonal factor 1.4142;
// - a facet replaces the best when its slope is greater or equal, so of two
//   equally steep facets the later in table order wins;
// - degrees are rounded to one decimal, a value exactly halfway going to
//   the even tenth (the current rounding mode, to nearest).

#include <cmath>

#include "raster/neighbours.h"

namespace kuv::dinf {

// pi as the azimuth conversion has it.
inline constexpr double kPi = 3.141592654;
// The value of a cell with no strictly lower neighbour.
inline constexpr float kNoOutflow = -1.0f;

// The facets in table order: the cardinal and the diagonal neighbour (as
// indices of the neighbour order NE, E, SE, S, SW, W, NW, N), the quarter
// turns from east and the sense of the angle inside the facet.
struct Facet {
    int cardinal;
    int diagonal;
    double ac;
    double af;
};
inline constexpr Facet kFacets[8] = {
    {1, 0, 0, 1},   // east, north-east
    {7, 0, 1, -1},  // north, north-east
    {7, 6, 1, 1},   // north, north-west
    {5, 6, 2, -1},  // west, north-west
    {5, 4, 2, 1},   // west, south-west
    {3, 4, 3, -1},  // south, south-west
    {3, 2, 3, 1},   // south, south-east
    {1, 2, 4, -1},  // east, south-east
};

// The azimuth of a cell of elevation z0 whose eight neighbours, in the
// neighbour order NE, E, SE, S, SW, W, NW, N, are n[0..7]; gridRes is the
// cell size.
inline float facetAzimuth(float z0, const float n[8], float gridRes) {
    const double diagonalRun = d8::kDiagonal * static_cast<double>(gridRes);
    const double facetBound = std::atan(1.0);
    double smax = -9999999.0;  // below the slope of every falling facet
    double theta = 0.0;
    for (const Facet& f : kFacets) {
        const float z1 = n[f.cardinal];
        const float z2 = n[f.diagonal];
        double r, s;
        if (z0 > z1 && z0 > z2) {
            const float s1 = (z0 - z1) / gridRes;
            const float s2 = (z1 - z2) / gridRes;
            const float ratio = s2 / s1;
            r = std::atan(static_cast<double>(ratio));
            s = std::sqrt(static_cast<double>(s1) * s1 + static_cast<double>(s2) * s2);
            if (r < 0.0) {
                r = 0.0;
                s = s1;
            } else if (r > facetBound) {
                r = facetBound;
                s = static_cast<double>(z0 - z2) / diagonalRun;
            }
        } else if (z0 > z1) {
            r = 0.0;
            s = (z0 - z1) / gridRes;
        } else if (z0 > z2) {
            r = facetBound;
            s = static_cast<double>(z0 - z2) / diagonalRun;
        } else {
            continue;
        }
        if (s >= smax) {
            smax = s;
            theta = f.af * r + f.ac * (kPi / 2.0);
        }
    }
    if (smax <= 0.0) return kNoOutflow;
    const double degrees = std::nearbyint(theta * 180.0 / kPi * 10.0) / 10.0;
    double azimuth = 450.0 - degrees;
    if (azimuth > 360.0) azimuth -= 360.0;
    return static_cast<float>(azimuth);
}

// The azimuth of the cell at `cell` of a ringed row-major grid of
// elevations whose neighbour offsets are `nb`.
inline float facetAzimuth(const float* z, const d8::Offsets& nb, std::size_t cell, float gridRes) {
    float n[8];
    for (int k = 0; k < 8; ++k) n[k] = z[cell + nb.off[k]];
    return facetAzimuth(z[cell], n, gridRes);
}

}  // namespace kuv::dinf
