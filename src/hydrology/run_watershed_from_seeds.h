#pragma once
// The calculator's watershed statement: the watersheds of a seed image over
// a DEM in one call.

#include <filesystem>

namespace kuv {

// Every cell of the output takes the value of the first seed cell (a
// non-zero cell of the seed image) on its D8 path, 0 where it meets none.
// asciiDEM and seedFile are header paths; the DEM's values are multiplied by
// conversionFactor; outputFile is corrected by the writer and handed back as
// written. The DEM grid is released before the seed image is read. Returns
// false, with nothing written, after "DEM file not found", "Seed image file
// not found", "DEM and Seed Image do not have the same dimensions" (OK only,
// no icon, "An Error Has Occurred"), a failed read or a refused DEM.
bool watershedFromSeeds(const std::filesystem::path& asciiDEM, double conversionFactor,
                        const std::filesystem::path& seedFile, std::filesystem::path& outputFile);

}  // namespace kuv
