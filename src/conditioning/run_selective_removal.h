#pragma once
// The two stages of selective depression removal, which read and write
// files: the first fills the DEM once in memory, finds its depressions and
// builds their table; the second writes a DEM in which only the depressions
// whose "Fill Status" is "Yes" are filled.

#include <filesystem>
#include <functional>
#include <string>

#include "conditioning/selective_removal.h"

namespace kuv {

// What the dialog's boxes hold, as typed.
struct SelectiveRemovalOptions {
    std::string demName;     // txtDEM
    std::string outputName;  // txtOutput
    // The filter boxes, applied at the end of the first stage.
    FilterRows filters;
    // Set by the second stage: the output as written; empty when nothing was.
    std::filesystem::path writtenOutput;
};

// Refuses blank names ("You must specify the input or output image
// names.") and a missing DEM, then calls `onAccepted` (the dialog enters
// Building), shows "Running: Selective Depression Filling", reads the DEM
// (multiplier 1, ring 999999), fills a copy in memory, builds the mask, the
// depression IDs and the table, and applies the filters. "No depressions
// were detected in this DEM." leaves an empty table. Nothing in the working
// directory is written or deleted. True when the table is ready.
bool runSelectiveFirstStage(SelectiveRemovalOptions& options, SelectiveRemovalState& state,
                            const std::function<void()>& onAccepted = {});

// Refuses blank names, then writes the output grid (block mode, the first
// stage's DEM as template) to the output name resolved against the working
// directory. No status and no message of its own. True when written.
bool runSelectiveSecondStage(SelectiveRemovalOptions& options, SelectiveRemovalState& state,
                             const std::function<void()>& onAccepted = {});

}  // namespace kuv
