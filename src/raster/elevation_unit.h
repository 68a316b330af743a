#pragma once
// The elevation units a tool's unit options offer, and the multiplier each
// one applies to the elevations as they are read (kMeters .. kFeet of
// raster/image_io.h).

namespace kuv {

enum class ElevationUnit { Meters, Decimeters, Centimeters, Feet };

// The elevation multiplier of a unit: 1, 0.1, 0.01 or 0.305.
double conversionFactorFor(ElevationUnit unit);

}  // namespace kuv
