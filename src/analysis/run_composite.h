#pragma once
// The RGB Colour Composite tool's run procedure.

#include <functional>
#include <string>

namespace kuv {

enum class CompositeStretch { None, Linear, Saturation };

// What the RGB Colour Composite dialog's controls hold, as typed.
struct CompositeOptions {
    std::string redName;     // txtRed
    std::string greenName;   // txtGreen
    std::string blueName;    // txtBlue
    std::string outputName;  // txtOutput
    CompositeStretch stretch = CompositeStretch::Saturation;
    std::string saturationText = "1";  // txtSaturation
    bool ignoreZeros = false;          // chkZero
    // Set on return: 1, 2 or 3 for the band whose file is missing, else 0.
    int missingBand = 0;
};

// Refuses blank names, a missing band (setting missingBand), bands whose
// rows or columns differ from the red band's and, under the saturation
// stretch, a band whose histogram would exceed 16,777,216 bins, all before
// anything is read (the dialog stays open); calls `onAccepted`; reads the
// three bands, stretches them, packs them and writes the composite (block
// mode) with the red band's header lines. Afterwards a warning names each
// band whose saturation cut-offs were not found, then a note says that the
// output (as typed) must be displayed with the 'RGB' palette. The status
// label is cleared on every path. True once the output is in place.
bool runComposite(CompositeOptions& options, const std::function<void()>& onAccepted = {});

}  // namespace kuv
