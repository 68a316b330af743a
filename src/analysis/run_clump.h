#pragma once
// Clump: the connected regions of equal value of an image, labelled 0, 1,
// 2, ... in the order a north-to-south, west-to-east scan first meets them.

#include <cstdint>
#include <filesystem>
#include <string>

namespace kuv {

// Labels the regions of the image at `inputHeader` (4-connected, or
// 8-connected with `diagonals`; no value is background) and writes the
// labels as a "float" image in block mode with the input's header lines to
// `outputHeader`, which comes back as written (".dep", the name check).
// Status "Running: Clump (pre-processing)", then "Running: Clump" with
// " (Pass 1 of 3)" .. " (Pass 3 of 3)" and " (writing file)", which it
// leaves for its caller; the progress bar is hidden before writing. Returns
// false, after the message, when the input cannot be read or the output
// cannot be written (nothing is written then). With more than 16,777,216
// regions it warns after writing.
bool clump(const std::filesystem::path& inputHeader, std::filesystem::path& outputHeader,
           bool diagonals);

// The warning for an image of `regions` regions: empty up to 16,777,216,
// the labels a single-precision image holds exactly.
std::string clumpRegionWarning(std::int64_t regions);

}  // namespace kuv
