#pragma once
// The local attributes of the terrain-attribute dialog as whole runs: each
// reads the DEM, computes its grid with local_attributes.h and writes the
// image; Find Depressions and Depth in Sink fill the DEM first.

#include <filesystem>

#include "terrain/local_attributes.h"

namespace kuv {

bool depitDEM(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
              DepitRun& run);
bool RoundImage(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                DepitRun& run);
bool removePeaks(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                 DepitRun& run);

bool numDownslopeNeighbours(const std::filesystem::path& asciiDEM,
                            std::filesystem::path& outputFile, DepitRun& run);
bool numUpslopeNeighbours(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                          DepitRun& run);
bool avgDownslopeElevChange(const std::filesystem::path& asciiDEM,
                            std::filesystem::path& outputFile, DepitRun& run);
bool maxDownslopeElevChange(const std::filesystem::path& asciiDEM,
                            std::filesystem::path& outputFile, DepitRun& run);

bool elevStDev(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
               DepitRun& run);
bool diffFromMeanElev(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                      DepitRun& run);

// Fill the DEM without flat increments as the fill worker fills it (the
// fill tool's read, checks, statuses and messages), in memory without its
// scratch pair, then compare with (subtract) the DEM read again row by row
// over the cores; a failed fill stops the mode and writes nothing.
bool findDepressions(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                     DepitRun& run);
bool depthInSink(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                 DepitRun& run);

bool illuminate(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                DepitRun& run);

bool classifyLandform(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                      DepitRun& run);

}  // namespace kuv
