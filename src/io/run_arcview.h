#pragma once
// ArcView grids: the binary grid (a .hdr text header and a .flt data file)
// and the ASCII grid (one text file).

#include <filesystem>

namespace kuv {

// Writes `outputBase`.hdr and `outputBase`.flt (the data file byte for
// byte). Images whose cells are not square are refused.
bool exportArcViewBinary(const std::filesystem::path& inputHeader,
                         const std::filesystem::path& outputBase);
// Writes the ASCII grid `outputFile` (the name as given).
bool exportArcViewASCII(const std::filesystem::path& inputHeader,
                        const std::filesystem::path& outputFile);

// Read the header by key up to the first line that begins with a number;
// the binary grid's data file is the .flt beside the .hdr, else the name
// without extension. Write the image `outputHeader` in the TAB form.
bool importArcViewBinary(const std::filesystem::path& hdrFile,
                         const std::filesystem::path& outputHeader);
bool importArcViewASCII(const std::filesystem::path& ascFile,
                        const std::filesystem::path& outputHeader);

}  // namespace kuv
