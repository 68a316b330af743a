#pragma once
// The Resample tool's run procedure.

#include <functional>
#include <string>

#include "analysis/resample_grid.h"

namespace kuv {

// What the Resample dialog's controls hold, as typed.
struct ResampleOptions {
    std::string sourceName;       // txtSource
    std::string destinationName;  // txtDestination
    ResampleMethod method = ResampleMethod::Nearest;
    // Set on return: 1 when the source box is to be emptied (its file is
    // missing), 2 for the destination box, 0 otherwise.
    int emptiedBox = 0;
};

// Refuses a blank box ("Image name not specified."), a missing source, then
// a missing destination ("File does not exist."), a source without an
// extent, and a source or destination header whose extent fails the shared
// extent check, before anything is read; calls `onAccepted`; reads the
// source whole and checks the destination's data file as the reader does,
// then resamples the source onto the destination's grid a strip of rows at
// a time (the destination's cells read from its file only where its centres
// lie outside the source, the result never held whole), with progress after
// each strip, and writes the rows as they are made into the destination
// image itself, its own header lines kept (read before anything is
// replaced; the pair is renamed into place, so a failed write, or a failed
// read of the destination's cells, leaves it as it was).
// The status label is cleared on every path. True once the destination
// holds the result.
bool runResample(ResampleOptions& options, const std::function<void()>& onAccepted = {});

}  // namespace kuv
