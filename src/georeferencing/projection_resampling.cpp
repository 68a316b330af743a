/*
 * Fills an output grid by working backwards: for each output row a mapping computes where its
 * sample points fall in the input, and resampleGrid picks or blends the input values there. The
 * series used is therefore the opposite of the function's name: toUTM runs the inverse one and
 * toLatLong the forward one. The resamplings only read the ProjectionRunState, so its ellipsoid,
 * zone, output box (transformCorners) and output size (outputCellCount gives one side) must be set
 * first. The input grid is released whether or not every point could be placed.
 */
#include "georeferencing/projection_resampling.h"

#include <cmath>

#include "georeferencing/resampling.h"
#include "raster/image_header.h"
#include "raster/number_text.h"

namespace kuv {

namespace {

GridExtent inputExtent(const ProjectionRunState& s) {
    // The values are matched by position: north, south, east, west, then columns before rows.
    return {s.inNorth, s.inSouth, s.inEast, s.inWest, s.inCols, s.inRows};
}

void say(const ProjectionRunState& s, const std::string& text) {
    // Calling an empty std::function throws, so a run without a caption stays silent.
    if (s.caption) s.caption(text);
}

bool toUTM(BorderedGrid& output, BorderedGrid& input, float background, const ProjectionRunState& s,
           ResampleMethod method) {
    const GridExtent out{s.maxNorthing, s.minNorthing, s.maxEasting,
                         s.minEasting,  s.outCols,     s.outRows};
    const Ellipsoid& el = s.ellipsoid;
    // Each output row shares its northing: the footpoint latitude and what
    // follows from it are evaluated once a row.
    const RowMapping map = [&](double y, const double* xs, int n, double* inX, double* inY) {
        // Built inside the mapping because resampleGrid calls it from several threads at once;
        // each call has its own row object and shares only state that is read.
        const InverseRow row(y, el.majorAxis, el.eccSquared, el.eccentricity, el.eccPrimeSquared,
                             el.e1, s.zone);
        for (int k = 0; k < n; ++k) {
            double latitude, longitude;
            row.at(xs[k], latitude, longitude);
            // The input extent is in degrees here, with longitude as x, while the series returns
            // radians.
            inX[k] = longitude * kRadToDeg;
            inY[k] = latitude * kRadToDeg;
        }
    };
    say(s, kProjectionStatus);
    const bool ok = resampleGrid(
        output, input, background, out, inputExtent(s), method, map, [&](int done, int rows) {
            if (s.progressBar) s.progressBar(static_cast<float>(done) / static_cast<float>(rows));
        });
    if (ok) say(s, kProjectionWriting);
    return ok;
}

bool toLatLong(BorderedGrid& output, BorderedGrid& input, float background,
               const ProjectionRunState& s, ResampleMethod method) {
    const GridExtent out{s.maxLatitude,  s.minLatitude, s.maxLongitude,
                         s.minLongitude, s.outCols,     s.outRows};
    const Ellipsoid& el = s.ellipsoid;
    // Each output row shares its latitude: the meridian arc and the terms of
    // the latitude are evaluated once a row.
    const RowMapping map = [&](double y, const double* xs, int n, double* inX, double* inY) {
        const ForwardRow row(y * kDegToRad, el.majorAxis, el.eccSquared, el.eccentricity,
                             el.eccPrimeSquared, s.zone);
        // The pole test is made once a row, so the loop over an ordinary row goes straight to
        // offPole.
        if (row.pole) {
            for (int k = 0; k < n; ++k) row.at(xs[k] * kDegToRad, inX[k], inY[k]);
            return;
        }
        for (int k = 0; k < n; ++k) row.offPole(xs[k] * kDegToRad, inX[k], inY[k]);
    };
    // 0 of 1 gives "0%" without dividing by the output's row count.
    say(s, projectionPercentCaption(0, 1));
    const bool ok =
        resampleGrid(output, input, background, out, inputExtent(s), method, map,
                     [&](int done, int rows) { say(s, projectionPercentCaption(done, rows)); });
    // After a failure the caption stays at the last percentage shown.
    if (ok) say(s, kProjectionWriting);
    return ok;
}

}  // namespace

UtmZone zoneForPoint(double latitude, double longitude) {
    // The flag is true for south. Latitude 0 counts as north, and a NaN latitude, failing the
    // comparison, as south.
    return utmZone(zoneForLongitude(longitude), !(latitude >= 0));
}

void transformCorners(ProjectionRunState& s, bool toUTM) {
    const double corners[4][2] = {
        {s.inNorth, s.inWest}, {s.inNorth, s.inEast}, {s.inSouth, s.inWest}, {s.inSouth, s.inEast}};
    // The minima and maxima restart from the struct's defaults; otherwise a second call on the
    // same state could only widen the earlier box. The pair of ranges for the other direction is
    // left at those defaults.
    const ProjectionRunState fresh;
    s.minEasting = fresh.minEasting;
    s.maxEasting = fresh.maxEasting;
    s.minNorthing = fresh.minNorthing;
    s.maxNorthing = fresh.maxNorthing;
    s.minLatitude = fresh.minLatitude;
    s.maxLatitude = fresh.maxLatitude;
    s.minLongitude = fresh.minLongitude;
    s.maxLongitude = fresh.maxLongitude;
    for (const auto& corner : corners) {
        if (toUTM) {
            double easting, northing;
            // Each corner is stored as (y, x), which is the latitude, longitude order wanted here;
            // toLatLongDegrees below takes easting first, so the indexes swap.
            s.toUTM(corner[0] * kDegToRad, corner[1] * kDegToRad, easting, northing);
            // Minimum and maximum are tested separately, since the first corner has to set both. A
            // NaN fails every comparison and leaves the box as it was.
            if (easting < s.minEasting) s.minEasting = easting;
            if (easting > s.maxEasting) s.maxEasting = easting;
            if (northing < s.minNorthing) s.minNorthing = northing;
            if (northing > s.maxNorthing) s.maxNorthing = northing;
        } else {
            double latitude, longitude;
            s.toLatLongDegrees(corner[1], corner[0], latitude, longitude);
            if (longitude < s.minLongitude) s.minLongitude = longitude;
            if (longitude > s.maxLongitude) s.maxLongitude = longitude;
            if (latitude < s.minLatitude) s.minLatitude = latitude;
            if (latitude > s.maxLatitude) s.maxLatitude = latitude;
        }
    }
}

std::optional<int> outputCellCount(double box, float resolution) {
    const double n = roundHalfEven(box / resolution);
    // Tested before the cast, because converting NaN or a value beyond int's range is undefined. A
    // resolution of 0 ends here too, as the quotient is infinite or NaN. A box under half a cell
    // gives 0, not nothing.
    if (!std::isfinite(n) || n > kMaxImageDimension) return std::nullopt;
    return static_cast<int>(n);
}

std::string projectionPercentCaption(int rowsDone, int rows) {
    // The cast keeps the division from being done in integers. 1 row of 8 is 12.5 and shows 12%, 3
    // of 8 is 37.5 and shows 38%. rows must not be 0.
    const double p = roundHalfEven(static_cast<double>(rowsDone) / rows * 100);
    return std::string(kProjectionStatus) + " (" + std::to_string(static_cast<int>(p)) + "%)";
}

bool resampleToUTMNearest(BorderedGrid& output, BorderedGrid& input, float backgroundValue,
                          const ProjectionRunState& state) {
    // The input extent must be in degrees and the output box in metres.
    return toUTM(output, input, backgroundValue, state, ResampleMethod::Nearest);
}

bool resampleToUTMBilinear(BorderedGrid& output, BorderedGrid& input, float backgroundValue,
                           const ProjectionRunState& state) {
    return toUTM(output, input, backgroundValue, state, ResampleMethod::Bilinear);
}

bool resampleToLatLongNearest(BorderedGrid& output, BorderedGrid& input, float backgroundValue,
                              const ProjectionRunState& state) {
    // Here the units are reversed: the input extent is in metres and the output box in degrees.
    return toLatLong(output, input, backgroundValue, state, ResampleMethod::Nearest);
}

bool resampleToLatLongBilinear(BorderedGrid& output, BorderedGrid& input, float backgroundValue,
                               const ProjectionRunState& state) {
    return toLatLong(output, input, backgroundValue, state, ResampleMethod::Bilinear);
}

}  // namespace kuv
