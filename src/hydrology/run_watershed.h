#pragma once
// The watershed tool's run procedure: seeds from a point list, a seed image
// or a stream image, every cell labelled with the first seed on its D8 flow
// path, the labels written as a float image.

#include <cstdint>
#include <functional>
#include <string>

#include "raster/image_io.h"  // kMeters .. kFeet

namespace kuv {

enum class WatershedMethod {
    Digitize,         // optDig: the seed-point list, digitised
    DigFile,          // optFile: the seed-point list, read from a .dig file
    SeedImage,        // optSeed: the non-zero cells of an image
    StreamLinks,      // optStream: one sub-basin per stream link
    StrahlerOrder,    // optSO
    ShreveMagnitude,  // optSMag
    Hillslopes,       // optHillslopes
};

// The methods that take their seeds from the point list.
inline bool usesPointList(WatershedMethod m) {
    return m == WatershedMethod::Digitize || m == WatershedMethod::DigFile;
}

// What the dialog's controls hold, the texts as typed.
struct WatershedOptions {
    std::string outputName;  // txtOutput
    std::string demName;     // txtDEM2
    std::string imageName;   // txtDEM: the seed or stream image
    std::string seedList;    // Text1: "x TAB y" lines joined by CR LF
    double unitFactor = kMeters;
    WatershedMethod method = WatershedMethod::Digitize;
};

// What a run leaves behind for the dialog that ran it.
struct WatershedRunState {
    std::int32_t idCounter = 0;
};

// Checks the entries ("You must provide an output name.", "DEM file does not
// exist.", "No oulet point(s) have been specified."), calls `onAccepted`
// (where the dialog hides itself), reads the DEM and the seeds, calls
// `endDigitizing` (where the digitising window is closed), computes the D8
// grid, the method's stream seeds and the labels, and writes them with the
// DEM's header as template. Every exit clears the status text. Returns true
// once the output is written; outputName then holds the header path written.
bool delineateWatersheds(WatershedOptions& options, const std::function<void()>& onAccepted = {},
                         const std::function<void()>& endDigitizing = {},
                         WatershedRunState* state = nullptr);

}  // namespace kuv
