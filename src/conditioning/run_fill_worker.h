#pragma once
// The fill worker protocol.
//
// Other tools (fast breaching, the depression modes of the terrain-attribute
// dialog, selective depression removal) fill a DEM through runFillWorker,
// which runs the fill tool's procedure (runFill, run_fill.h) on a scratch
// output and hands the filled grid back, or reports failure so that the
// caller stops.

#include <filesystem>
#include <string>

#include "conditioning/run_fill.h"
#include "raster/grid.h"

namespace kuv {

// The fill worker: fills the DEM named `demName` (as the caller's DEM box
// holds it, or a resolved header path) by the Planchon-Darboux method with
// the multiplier 1, through a scratch image "tmpFill…" in the folder of the
// caller's resolved output path `output` (beside it) that is removed on
// every path, and reads the result into `filled` (columns 0..cols+1, rows
// 0..rows+1, ring 999999). The scratch images a killed run left in that
// folder are removed first. Returns false, after the messages of the
// failing step, when anything failed; `filled` is then empty.
bool runFillWorker(const std::string& demName, bool fixFlats, BorderedGrid& filled,
                   const std::filesystem::path& output);

}  // namespace kuv
