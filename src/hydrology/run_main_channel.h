#pragma once
// Find Main Channel: the run procedure of the Find the Main Channel dialog.

#include <array>
#include <functional>
#include <string>

namespace kuv {

// What the dialog's boxes hold, as typed.
struct MainChannelOptions {
    // txtInput0..2: the stream image, the depressionless DEM and the
    // contributing-area image.
    std::array<std::string, 3> txtInput;
    std::string txtOutput;
};

// Checks the names, that the three inputs exist with the same rows and
// columns and a usable cell size, then calls `onAccepted`, reads the
// images, derives the D8 pointer, marks the main channels and writes them
// (1 and 0, "float") with the stream image's header as the template.
// Returns whether the output was written.
bool runMainChannel(MainChannelOptions& options, const std::function<void()>& onAccepted = {});

}  // namespace kuv
