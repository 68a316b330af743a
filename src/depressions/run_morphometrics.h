#pragma once
// The depression morphometrics and connectivity run: from one DEM, the
// depression hierarchy level by level, its label images and the depression
// information file.
//
// Steps that write an image (watershed, depExtent, combineNestedWatersheds)
// are here beside the run; the grid work they do is in the algorithm files
// (glyph_pointer, depression_bottoms, depression_watersheds,
// depression_measures, depression_nesting).

#include <functional>
#include <string>

#include "depressions/depression_info.h"
#include "depressions/morphometrics_run.h"
#include "raster/elevation_unit.h"

namespace kuv {

// The status caption of the run.
inline constexpr const char* kMorphometricsStatus =
    "Running: Depression Morphometrics and Connectivity";

// What the dialog's controls hold; the defaults are its initial state.
struct DepressionMorphometricsOptions {
    std::string demName;                         // txtDEM, as typed
    ElevationUnit unit = ElevationUnit::Meters;  // optMeters .. optFeet
    bool removeSinglePixelPits = false;          // checkPitFill
};

// Resolves the DEM's name (".dep"), refuses a missing DEM ("DEM file does
// not exist."), an unreadable header and a cell size not above 0, then
// calls `onAccepted` and runs: the DEM × the unit's factor (refusing one
// that reaches 999999), the optional pit filling, the glyph pointer, the
// bottoms and the level-1 watersheds, then the levels until one creates no
// nested depression, each writing base_depressions<k>.dep and
// base_WtrShd<k+1>.dep; then base.dif and base_all_deps.dep, all in the
// working directory. The information file and the images of the first
// level and of all levels are checked before onAccepted (a folder of their
// name, a working directory that takes no file: the writer's message).
// Returns true once every file is written; a failed write stops the run
// after the writer's message, and the files the run wrote are removed (those
// they replaced put back).
bool runDepressionMorphometrics(DepressionMorphometricsOptions& options,
                                const std::function<void()>& onAccepted = {});

namespace velm {

// Labels the level-1 watersheds (labelWatersheds) and writes them as
// base_WtrShd1.dep.
bool watershed(const MorphometricsRun& run, DepressionLabels& matrixWtSd,
               const GlyphGrid& matrixFlow, const DepressionLabels& matrixDep);

// The extents of the level's interior depressions (markDepExtent), written
// as base_depressions<loopNum>.dep.
bool depExtent(const MorphometricsRun& run, DepressionLabels& matrixDepExtent,
               const ElevationGrid& matrixB, const DepressionLabels& matrixWtSd,
               DepressInfoTable& matrixDepressInfo);

// Relabels the merged watersheds (relabelNestedWatersheds) and writes
// base_WtrShd<loopNum + 1>.dep.
bool combineNestedWatersheds(const MorphometricsRun& run, DepressionLabels& matrixWtSd,
                             const DepressInfoTable& matrixDepressInfo);

// Writes rows 1..totalRow, columns 1..totalCol of a label grid as
// base + suffix with the DEM's header as template. A run whose ids exceed
// what an image holds exactly (16,777,216) says so and writes nothing.
bool writeLabelImage(const MorphometricsRun& run, const DepressionLabels& grid,
                     const std::string& suffix);

}  // namespace velm
}  // namespace kuv
