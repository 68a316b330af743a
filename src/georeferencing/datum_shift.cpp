/*
 * Moves points and raster heights between two datums by way of geocentric coordinates.
 * makeDatumShift gathers the ellipsoids, offsets and zone into one DatumShift, which the other
 * functions only read. DatumShift::shift carries a single point through the whole chain, and
 * shiftCorners uses it for the corners of an extent. shiftRasterHeights follows the same chain but
 * needs only the height at the end, and forms the row and column terms once instead of per cell.
 */
#include "georeferencing/datum_shift.h"

#include <cmath>
#include <vector>

#include "georeferencing/geocentric.h"
#include "raster/row_blocks.h"

namespace kuv {

DatumShift makeDatumShift(const Ellipsoid& from, const Ellipsoid& to, double dX, double dY,
                          double dZ, bool utm, const UtmZone& zone) {
    DatumShift s;
    s.from = from;
    s.to = to;
    // For an e^2 of 0.00669438 this gives about 0.0067395. It is kept beside to.eccPrimeSquared
    // because shift uses this one for the geocentric step and the other for latLongToUTM.
    s.toEccPrimeSquaredDirect = to.eccSquared / (1 - to.eccSquared);
    s.dX = dX;
    s.dY = dY;
    s.dZ = dZ;
    s.utm = utm;
    s.zone = zone;
    return s;
}

// Angles are in radians going into the geocentric step and in degrees coming out, so the UTM
// branch converts them again before projecting. For geographic points x is the longitude and y the
// latitude, on input and output alike.
void DatumShift::shift(double x, double y, double h, double& outX, double& outY,
                       double& outH) const {
    double latitude, longitude;
    if (utm) {
        utmToLatLong(x, y, from.majorAxis, from.eccSquared, from.eccentricity, from.eccPrimeSquared,
                     from.e1, zone, latitude, longitude);
    } else {
        latitude = y * kDegToRad;
        longitude = x * kDegToRad;
    }
    double gx, gy, gz;
    geodeticToGeocentric(latitude, longitude, h, from.majorAxis, from.eccSquared, gx, gy, gz);
    shiftGeocentric(gx, gy, gz, dX, dY, dZ);
    double latDeg, lonDeg;
    geocentricToGeodetic(gx, gy, gz, to.majorAxis, to.minorAxis, to.eccSquared,
                         toEccPrimeSquaredDirect, latDeg, lonDeg, outH);
    if (utm) {
        latLongToUTM(latDeg * kDegToRad, lonDeg * kDegToRad, to.majorAxis, to.eccSquared,
                     to.eccentricity, to.eccPrimeSquared, zone, outX, outY);
    } else {
        outX = lonDeg;
        outY = latDeg;
    }
}

ShiftedBox shiftCorners(const DatumShift& shift, double north, double south, double east,
                        double west, const double heights[4]) {
    // heights must follow this same order: north-west, north-east, south-west, south-east.
    const double corners[4][2] = {{west, north}, {east, north}, {west, south}, {east, south}};
    ShiftedBox box;
    for (int k = 0; k < 4; ++k) {
        double x, y, h;
        shift.shift(corners[k][0], corners[k][1], heights[k], x, y, h);
        // The box starts with its minima above its maxima, so the first corner sets all four
        // sides.
        box.take(x, y);
    }
    return box;
}

void shiftRasterHeights(BorderedGrid& output, const BorderedGrid& input, const GridExtent& in,
                        const DatumShift& s, const RowProgress& progress) {
    const int cols = in.cols, rows = in.rows;
    const double icw = (in.east - in.west) / cols;
    const double ich = (in.north - in.south) / rows;
    const Ellipsoid& from = s.from;
    const Ellipsoid& to = s.to;
    std::vector<double> xs(static_cast<std::size_t>(cols));
    // Columns count from 1 and the vector from 0: with west 500000 and a cell width of 30, column
    // 1 has its centre at 500015, stored at index 0.
    for (int c = 1; c <= cols; ++c) xs[static_cast<std::size_t>(c - 1)] = in.west + (c - 0.5) * icw;
    // Geographic input: the longitude's cosine and sine of every column.
    std::vector<double> cosL, sinL;
    // Each column has the same longitude in every row, so 1000 columns need 2000 calls of cos and
    // sin in all, however many rows there are. UTM input leaves both vectors empty, since there
    // the longitude changes from row to row.
    if (!s.utm) {
        cosL.resize(xs.size());
        sinL.resize(xs.size());
        for (std::size_t k = 0; k < xs.size(); ++k) {
            cosL[k] = std::cos(xs[k] * kDegToRad);
            sinL[k] = std::sin(xs[k] * kDegToRad);
        }
    }
    // Each row's heights depend on that row alone: the rows go in strips
    // over the threads, progress for each row in order from the calling
    // thread.
    const auto shiftRow = [&](int r) {
        const double y = in.north - (r - 0.5) * ich;
        // Skips the border so that src[k] and dst[k] both mean column k + 1, even if the two grids
        // start at different columns.
        const float* src = input.rowPtr(r) + (1 - input.colLo());
        float* dst = output.rowPtr(r) + (1 - output.colLo());
        double gx, gy, gz;
        if (s.utm) {
            const InverseRow row(y, from.majorAxis, from.eccSquared, from.eccentricity,
                                 from.eccPrimeSquared, from.e1, s.zone);
            for (int k = 0; k < cols; ++k) {
                double latitude, longitude;
                row.at(xs[static_cast<std::size_t>(k)], latitude, longitude);
                geodeticToGeocentric(latitude, longitude, src[k], from.majorAxis, from.eccSquared,
                                     gx, gy, gz);
                shiftGeocentric(gx, gy, gz, s.dX, s.dY, s.dZ);
                // Only the height is kept. The shifted position is dropped, so the output stays on
                // the input's cell layout.
                dst[k] =
                    static_cast<float>(geocentricHeight(gx, gy, gz, to.majorAxis, to.minorAxis,
                                                        to.eccSquared, s.toEccPrimeSquaredDirect));
            }
        } else {
            const GeocentricRow row(y * kDegToRad, from.majorAxis, from.eccSquared);
            for (int k = 0; k < cols; ++k) {
                const auto i = static_cast<std::size_t>(k);
                row.at(cosL[i], sinL[i], src[k], gx, gy, gz);
                shiftGeocentric(gx, gy, gz, s.dX, s.dY, s.dZ);
                dst[k] =
                    static_cast<float>(geocentricHeight(gx, gy, gz, to.majorAxis, to.minorAxis,
                                                        to.eccSquared, s.toEccPrimeSquaredDirect));
            }
        }
    };
    speed::forEachStripInOrder(
        rows,
        [&](long long first, long long end) {
            // Strips count rows from 0, while shiftRow and progress count from 1.
            for (auto i = first; i < end; ++i) shiftRow(static_cast<int>(i) + 1);
        },
        [&](long long first, long long end) {
            // An empty std::function throws when called, so callers may pass no progress at all.
            if (progress)
                for (auto i = first; i < end; ++i) progress(static_cast<int>(i) + 1, rows);
            return true;
        });
}

}  // namespace kuv
