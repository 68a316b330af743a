#pragma once
// Format DEM 'End of Line' Characters: a text file rewritten in place so
// that every line ends with CR LF.

#include <filesystem>
#include <functional>
#include <string>

namespace kuv {

struct DEMFormatOptions {
    std::string inputName;  // txtDEM, as typed
};

// Refuses an empty name ("You must specify a DEM file.") and a missing file
// ("DEM file does not exist."; a name without a folder is a file of the
// working directory, no extension added), calls `onAccepted`, shows
// "Running: DEM Format" and repairs the file. True when it was rewritten.
bool runDEMFormat(DEMFormatOptions& options, const std::function<void()>& onAccepted = {});

// Rewrites `file` with CR LF line ends through a temporary file beside it
// that replaces it only when complete (its permissions kept); a symbolic
// link is kept and the file it names rewritten. A file with a
// NUL byte is binary data and is left as it was, as is a file that cannot
// be read or replaced; each is reported. True when the file was rewritten.
bool repairLineEnds(const std::filesystem::path& file);

}  // namespace kuv
