/*
 * Turns an elevation unit into its multiplier; the switch has no default, and a value outside the
 * enumerators ends at kMeters.
 */
#include "raster/elevation_unit.h"

#include "raster/image_io.h"

namespace kuv {

double conversionFactorFor(ElevationUnit unit) {
    switch (unit) {
        case ElevationUnit::Meters:
            return kMeters;
        case ElevationUnit::Decimeters:
            return kDecimeters;
        case ElevationUnit::Centimeters:
            return kCentimeters;
        case ElevationUnit::Feet:
            return kFeet;
    }
    return kMeters;
}

}  // namespace kuv
