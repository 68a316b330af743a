#pragma once
// Import SRTM Data: one height tile (.hgt) into an image of the working
// directory.

#include <filesystem>
#include <functional>
#include <string>

#include "io/srtm_format.h"

namespace kuv {

struct ImportSRTMOptions {
    std::string inputName;   // txtDEM, as typed
    std::string outputName;  // txtOutput, as typed
    SrtmKind kind = SrtmKind::OneArcsecond;
};

// Refuses empty names ("It is necessary to enter a file name."), a missing
// file ("File does not exist."), a name that gives no tile ("File name is
// incorrect.") and a file of the other kind or of no tile's size; then
// calls `onAccepted`, shows "Running: Import SRTM data file" and imports.
// True when the image was written.
bool runImportSRTM(ImportSRTMOptions& options, const std::function<void()>& onAccepted = {});

// Converts the tile to the image `outputHeader`: the heights as singles in
// the tile's order, the header "min:     " ... "data:     single", the
// extent from the file name. True when the image was written.
bool importSRTM(const std::filesystem::path& hgtFile, const std::filesystem::path& outputHeader,
                SrtmKind kind);

}  // namespace kuv
