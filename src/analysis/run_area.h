#pragma once
// Class areas: the run procedure of the Area dialog.

#include <functional>
#include <string>

namespace kuv {

// What the dialog's controls hold.
struct AreaOptions {
    std::string txtDEM;      // the input image, as typed
    std::string txtOutput;   // the output image name (image output only)
    bool optImage = true;    // Image, else Text
    bool optMeters = false;  // Square meters, else Pixels
};

// Checks the names and that the header and its data file exist, calls
// `onAccepted`, then under "Running: Area" reads the image, finds its classes and
// writes the image of class areas (whole-array mode) or shows the report
// in a report window. Returns whether the output was written (or the
// report shown).
bool runArea(AreaOptions& options, const std::function<void()>& onAccepted = {});

}  // namespace kuv
