#pragma once
// Flat-area drainage: gives the flats of any DEM a gradient toward their
// outlets (the method of Jenson and Domingue, 1988), and the tool that runs
// it on an image.

#include <filesystem>
#include <functional>
#include <string>

#include "raster/grid.h"

namespace kuv {

// The increment the tool takes when its increment box is empty.
inline constexpr float kDefaultDrainageIncrement = 0.002f;

// Codes every data cell of `dem` (a bordered grid; the ring is read as
// neighbours and may be lowered by absorption): -999 without a neighbour of
// its own elevation, 0 for an outlet (an equal neighbour and a lower one, or
// a place on the DEM's edge; ring cells are 0 too), -99 for a flat cell not
// yet reached. Flat scans in the eight orders then carry the increment
// across the flats until a scan changes nothing, and every cell with a code
// above 0 is raised by it. Shows "Running: Enforce Flat Drainage (Pass: n)"
// before each scan. An increment of 0 or below leaves the DEM unchanged.
void drainFlats(BorderedGrid& dem, float increment);

// What the dialog's controls hold, as typed.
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
// grid; its data cells) with the header lines of `templateHeader` as a
// scratch image "tmpBreach…" in the working directory, runs the tool on it
// with the default increment and the caller's output name as typed, and
// removes the scratch image on every path. Returns the tool's success.
bool flatDrainageWorker(BorderedGrid&& dem, const std::filesystem::path& templateHeader,
                        const std::string& outputName);

}  // namespace kuv
