#pragma once
// The flow-path attributes of the terrain-attribute dialog as whole runs:
// each reads the DEM, computes its grid with flowpath_attributes.h and
// writes the image (the drainage network: a vector file).

#include <filesystem>

#include "terrain/flowpath_attributes.h"

namespace kuv {

bool maxUpslopeFlowpathLen(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                           DepitRun& run);
bool minUpslopeFlowpathLen(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                           DepitRun& run);
bool meanUpslopeFlowpathLen(const std::filesystem::path& asciiDEM,
                            std::filesystem::path& outputFile, DepitRun& run);

bool meanUpslopeSlope(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                      DepitRun& run);
bool meanUpslopeElev(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                     DepitRun& run);

bool edgeContamination(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                       DepitRun& run);
bool numOfInflowingPixels(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                          DepitRun& run);

bool findValleys(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                 DepitRun& run);

// The mask is used when run.optYes is set: run.txtMask names it and
// run.txtStreamValue gives the stream value (blank: -99999).
bool distToOutlet(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                  DepitRun& run);

// Writes the network to `outputFile` (value 0 for every line, the header's
// range 0 to 1 and the DEM's edges) through one buffered file under a
// temporary name renamed into place; a failed write shows "The vector file
// <path> could not be written." and leaves an existing file as it was.
bool flownet(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
             DepitRun& run);

}  // namespace kuv
