#pragma once
// The depression morphometrics and connectivity run: from one DEM, the
// depression hierarchy level by level, its label images and the depression
// information file.
//
// Steps that write an image (watershed, depExtent, combineNestedWatersheds)
// are here beside the run; the grid work they do is in the algorithm files
// (glyph_pointer, depression_bottoms, depression_watersheds,
// depression_measures, depression_nesting).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "depressions/depression_info.h"
#include "depressions/morphometrics_run.h"
#include "raster/elevation_unit.h"
#include "raster/legacy_image_io.h"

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
// base_WtrShd<k+1>.dep (level 1 base_WtrShd1.dep too); then base.dif and
// base_all_deps.dep, all in the working directory. A level's images are
// written side by side (writeLabelImages; the combined image with the last
// level's, its fault told after the .dif's), so a failure shows the
// message the writes in turn would have shown. The information file and the images of the first
// level and of all levels are checked before onAccepted (a folder of their
// name, a working directory that takes no file: the writer's message).
// Returns true once every file is written; a failed write stops the run
// after the writer's message, and the files the run wrote are removed (those
// they replaced put back).
//
// Before each level the run asks how much room the working directory has
// left; the level goes on only when, after its images and the closing
// files (the combined image and the information file), the reserve stays
// free for other programs on that disk (the larger of 5 % of the file
// system and 2 GB). Otherwise the run stops with a message naming the
// level, the space needed, the reserve and the space free. The images of the levels
// done stay (base_WtrShd1 .. k and base_depressions1 .. k - 1 when level k
// does not fit, as a run of k - 1 levels leaves them); base.dif and
// base_all_deps.dep are not written, and an earlier run's files under the
// same name that would not belong with the kept levels (its .dif, its
// combined image, its images of level k and above) are removed, so that no
// listing names levels whose images are not there. At level 1 nothing is
// written or removed. The run returns false.
bool runDepressionMorphometrics(DepressionMorphometricsOptions& options,
                                const std::function<void()>& onAccepted = {});

namespace velm {

// The size of the file system of `folder` and the bytes free for a new
// file there (std::filesystem::space's `capacity` and `available`; the
// largest values when the folder cannot be asked).
std::filesystem::space_info freeSpace(const std::filesystem::path& folder);

// The bytes a run leaves free on a file system of `capacity` bytes: the
// larger of 5 % of it (rounded up) and 2 GB (2,000,000,000 bytes).
std::uintmax_t reservedSpace(std::uintmax_t capacity);

// Puts another answer in place of the file system's for freeSpace while it
// lives (tests cannot fill a disk). Not for use while a run is going on.
class ScopedFreeSpace {
  public:
    using Query = std::function<std::filesystem::space_info(const std::filesystem::path&)>;
    explicit ScopedFreeSpace(Query query);
    ~ScopedFreeSpace();
    ScopedFreeSpace(const ScopedFreeSpace&) = delete;
    ScopedFreeSpace& operator=(const ScopedFreeSpace&) = delete;

  private:
    Query saved_;
};

// The bytes the level loopNum of the run writes at most, with the closing
// files: its extent and next watershed images (and, at level 1, the first
// watershed image), the combined image, and an information file of twice
// the first-level depressions (nesting at most doubles them).
std::uintmax_t levelBytes(const MorphometricsRun& run);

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

// Label images written side by side over the cores, each as writeLabelImage
// writes it: the names are checked and the run's outputs told on the
// calling thread, the writes show nothing on their threads, and report()
// shows the first fault, in the order of the images, as writeLabelImage
// would have.
struct LabelImage {
    const DepressionLabels* grid;
    std::string suffix;
};
struct LabelWrites {
    bool refused = false;  // too many ids: said already, nothing written
    std::vector<LegacyWriteFault> faults;
    std::vector<std::filesystem::path> paths;
    // True when every image was written; otherwise shows the first fault.
    bool report(const MorphometricsRun& run) const;
};
LabelWrites writeLabelImages(const MorphometricsRun& run, const std::vector<LabelImage>& images);

}  // namespace velm
}  // namespace kuv
