#pragma once
// The drainage network modeller's run: its checks before the dialog hides,
// the DEM, the depression information file and the level images read, the
// cascade of a cumulative runoff depth, the flooding level by level, the
// flooded images, the pit filling and flat gradient, the chosen routing's
// pointer and area, and the area masked to an outlet's watersheds.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "depressions/ddnm_flooding.h"
#include "depressions/depression_info.h"
#include "hydrology/run_flow_routing.h"
#include "raster/elevation_unit.h"
#include "raster/grid.h"
#include "raster/image_header.h"

namespace kuv {

// The status caption of the run.
inline constexpr const char* kDrainageModellerStatus = "Running: DDNM";

// What the dialog's controls hold; the defaults are its initial state.
struct DrainageModellerOptions {
    std::string demName;                          // txtDEM, as typed
    std::string infoFileName;                     // txtInfoFile, as typed
    std::string runoffText;                       // txtThreshold, as typed
    std::string outletText;                       // txtOutlet, as typed
    FlowAlgorithm algorithm = FlowAlgorithm::D8;  // D8, FD8, Rho8 or FRho8
    ElevationUnit unit = ElevationUnit::Meters;
    bool catchmentArea = true;  // checkCA
    bool pointerFile = false;   // checkPointer
    bool lnOutput = false;      // checkLnCA
    bool fillSinglePixelPits = false;
};

// Refuses, in this order and before `onAccepted`: an empty or negative (or
// non-numeric) depth "Invalid file threshold value.", a missing DEM, a
// missing .dif, an unreadable header or a cell size not above 0, a .dif
// line that cannot be read, a .dif that does not fit the DEM, drains-to
// links that spill round a cycle, an outlet that is no number or no
// depression of the file, and level images (base_depressions<j>.dep and,
// with an outlet, base_WtrShd<k>.dep for levels 1 .. the file's largest)
// that are missing or of another size. Then the dialog hides and the run
// writes base_floodedAreas.dep, base_floodedDEM.dep, the chosen pointer and
// area and, with an outlet and the area, base_MaskedCA.dep in the working
// directory. Returns true once every requested file is written.
bool runDrainageNetworkModeller(DrainageModellerOptions& options,
                                const std::function<void()>& onAccepted = {});

namespace ddnm {

// What the step procedures share of a run.
struct ModellerRun {
    std::filesystem::path demHeader;  // the resolved DEM header, the images' template
    ImageHeader demInfo;              // as read with the DEM: the images' lines 3 to 8
    std::filesystem::path workingDirectory;
    std::string baseName;
    int totalRow = 0;
    int totalCol = 0;
    float gridRes = 0;
    bool lnOutput = false;
};

// The cascade (cascadeRunoff) and, with outletId not 0, the watersheds of
// the connected depressions marked in matOutletCA from base_WtrShd<k>.dep,
// k = 1 .. numNestedLevels, each read once. False after the reader's
// message when an image cannot be read.
bool DRT(const ModellerRun& run, RunoffTable& matRunoff, double rainfall,
         const std::vector<DifLine>& matrixDepressInfo, LegacyGrid<std::uint8_t>& matOutletCA,
         int numNestedLevels, std::int32_t outletId);

// The routing procedures: each computes its grid over the flat-treated
// DEM, writes it under base + its suffix, and leaves the written values
// (the area scaled, or its logarithm) in the caller's grid.
bool createPointerD8(const ModellerRun& run, const LegacyGrid<double>& matrixB);
bool D8catchArea(const ModellerRun& run, const LegacyGrid<double>& matrixB,
                 LegacyGrid<double>& matrixCatchArea);
bool createPointerRho8(const ModellerRun& run, const LegacyGrid<double>& matrixB,
                       const LegacyGrid<double>& randomField);
bool Rho8catchArea(const ModellerRun& run, const LegacyGrid<double>& matrixB,
                   const LegacyGrid<double>& randomField, LegacyGrid<double>& matrixCatchArea);
bool createPointer(const ModellerRun& run, const LegacyGrid<double>& matrixB,
                   LegacyGrid<double>& matrixFlow);
bool catchArea(const ModellerRun& run, const LegacyGrid<double>& matrixB,
               LegacyGrid<double>& matrixCatchArea);
bool createFRho8Pointer(const ModellerRun& run, const LegacyGrid<double>& matrixB,
                        LegacyGrid<double>& matrixFlow, const LegacyGrid<double>& randomField);
bool FRho8catchArea(const ModellerRun& run, const LegacyGrid<double>& matrixB,
                    LegacyGrid<double>& matrixCatchArea, const LegacyGrid<double>& randomField);

// "The image <path> is missing or does not fit the DEM. Run Morphometrics
// and Connectivity on this DEM first."
std::string missingImageText(const std::filesystem::path& path);

// One draw of the host's generator a cell, rows north to south, columns
// west to east, each value k / 1000 for its thousandths k (0 .. 999).
LegacyGrid<double> randomFieldFor(int totalRow, int totalCol);

}  // namespace ddnm
}  // namespace kuv
