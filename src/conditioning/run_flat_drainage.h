#pragma once
// Enforce Flat Drainage: the run procedure of the dialog, and the worker the
// breaching tools hand their result to when flats are to be fixed.

#include <filesystem>
#include <functional>
#include <string>

#include "raster/grid.h"
#include "raster/image_header.h"

namespace kuv {

struct FlatDrainageOptions {
    std::string demName;        // txtDEM: a bare name or a header path
    std::string outputName;     // txtOutput: a bare name or a header path
    std::string incrementText;  // txtIncrement: empty means 0.002
};

// The tool's run procedure. Validates (missing DEM, empty names, an
// increment that is not a number), calls `onAccepted` (where the dialog
// hides itself), reads the DEM, drains its flats, writes the output with the
// DEM's header lines and clears the status. Returns true once the output has
// been written; every failure has been reported, and nothing is written or
// deleted on a failure. The output may name the DEM itself. The options are
// left as they were.
bool runFlatDrainage(FlatDrainageOptions& options, const std::function<void()>& onAccepted = {});

// The flat-drainage worker of the breaching tools: writes `dem` (a bordered
// grid; its data cells) with the header lines of `templ` as a scratch image
// "tmpBreach…" beside the output (the folder of the output name resolved
// against the working directory), runs the tool on it with the default
// increment and the caller's output name as typed, and removes the scratch
// image on every path; the scratch images a killed run left in that folder
// are removed first. Returns the tool's success.
bool flatDrainageWorker(BorderedGrid&& dem, const HeaderTemplate& templ,
                        const std::string& outputName);

}  // namespace kuv
