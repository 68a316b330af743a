#pragma once
// Idrisi rasters: a documentation file (.rdc) beside a data file (.rst)
// holding the cells as text (one value a line) or as binary values.

#include <filesystem>

namespace kuv {

// Import the .rst named `rstFile` (its .rdc beside it, "rdc" in any letter
// case) as the image `outputHeader`. The ASCII import takes "ascii" files,
// the binary import the others, of the data types real, integer and byte.
// True when the image was written.
bool importIdrisiASCII(const std::filesystem::path& rstFile,
                       const std::filesystem::path& outputHeader);
bool importIdrisiBinary(const std::filesystem::path& rstFile,
                        const std::filesystem::path& outputHeader);

// Writes `outputBase`.RDC and `outputBase`.rst, one value a line.
bool exportIdrisiASCII(const std::filesystem::path& inputHeader,
                       const std::filesystem::path& outputBase);
// Writes `outputHeader` with its extension replaced by ".rdc" and ".rst";
// the .rst is the image's data file byte for byte.
bool exportIdrisiBinary(const std::filesystem::path& inputHeader,
                        const std::filesystem::path& outputHeader);

}  // namespace kuv
