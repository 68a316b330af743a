#pragma once
// The mode procedures of the generic terrain-attribute dialog that are local
// attributes of a DEM: single-cell pits, spikes and rounding, neighbour
// counts and drops, 5 × 5 window statistics, depressions found through the
// fill worker, the composite relief model and the landform classes.
//
// Every procedure reads `asciiDEM`, writes `outputFile` (handed back as
// written; the writer may correct the name) and returns whether it wrote
// it. A header or data file that cannot be read is reported ("File not
// read.") and nothing is written. Every output is written under temporary
// names and renamed into place, after the input has been read, so an
// output naming the input works and a failed run leaves an old output as
// it was.

#include <filesystem>
#include <string>

#include "raster/grid.h"
#include "raster/image_header.h"
#include "raster/step_hooks.h"

namespace kuv {

// The run state of one run of the terrain-attribute dialog: the input's
// header values, the elevation multiplier, the mode word and the controls a
// mode may read. Filled by runDepit before the mode's procedure is called.
struct DepitRun {
    ImageHeader header;
    int columns = 0;
    int rows = 0;
    double north = 0.0;
    double south = 0.0;
    double east = 0.0;
    double west = 0.0;
    float gridRes = 0.0f;
    float conversionFactor = 1.0f;
    std::string mode;  // the mode word (the dialog's Tag)
    // The controls, as typed or set.
    std::string txtDEM;
    std::string txtMask;
    std::string txtStreamValue;
    bool optYes = true;
    bool chkStats = true;
    bool chkDiag = true;
    // Set by a row's checks: the value box as a number, the second image
    // resolved, and whether a mask is used.
    float streamValue = 0.0f;
    std::filesystem::path secondImage;
    bool useMask = false;
};

// Round(x, n): x · 10^n rounded half to even and divided back, in double.
double roundTo(double x, int decimals);

// ---- Single-cell pits, spikes and rounding ----

// Raises every cell of rows and columns 2..n−1 whose eight neighbours are all
// strictly higher to the lowest of them, in one in-place pass.
void depitGrid(BorderedGrid& dem, const StepHooks& hooks = {});
// Lowers every cell strictly higher than each of its eight neighbours to the
// highest of them; `dem` has the ring −99999 (never higher than a cell).
void removePeaksGrid(BorderedGrid& dem, const StepHooks& hooks = {});
// Rounds every data cell to a whole number, halves to even.
void roundGrid(BorderedGrid& dem, const StepHooks& hooks = {});

// ---- 3 × 3 neighbourhood attributes (no distance weighting) ----

// Each returns a ring-less grid (columns 1..cols, rows 1..rows). The
// downslope ones take `dem` with the 999999 ring; the upslope count tests
// positions, so a ring cell is never counted.
BorderedGrid downslopeCountGrid(const BorderedGrid& dem, const StepHooks& hooks = {});
BorderedGrid upslopeCountGrid(const BorderedGrid& dem, const StepHooks& hooks = {});
BorderedGrid avgDownslopeChangeGrid(const BorderedGrid& dem, const StepHooks& hooks = {});
BorderedGrid maxDownslopeChangeGrid(const BorderedGrid& dem, const StepHooks& hooks = {});

// ---- 5 × 5 window, clipped at the image's edges ----

// The sample standard deviation rounded to one decimal (0 for a window of
// one cell), and the cell minus the window mean.
BorderedGrid windowStDevGrid(const BorderedGrid& dem, const StepHooks& hooks = {});
BorderedGrid diffFromMeanGrid(const BorderedGrid& dem, const StepHooks& hooks = {});

// ---- Depressions through the fill worker ----

// ---- Composite relief model ----

// Class (1 to 32) plus stretched north-west shading (0.015 to 0.985) of each
// cell; `dem` has the 999999 ring.
BorderedGrid compositeReliefGrid(const BorderedGrid& dem, float cellSize,
                                 const StepHooks& hooks = {});
// ---- Landform classification ----

// The seven landform codes of every cell (ring-less); `dem` has the 999999
// ring.
BorderedGrid landformGrid(const BorderedGrid& dem, float cellSize, const StepHooks& hooks = {});
// The landform code (1 to 7) of a cell's stored profile curvature, plan
// curvature and slope (degrees).
float landformCode(float profileCurvature, float planCurvature, float slope);
// The key shown in the shared text window after a classification.
std::string landformKeyText();
// The key window's fixed size in twips.
inline constexpr int kLandformKeyWidth = 4995;
inline constexpr int kLandformKeyHeight = 4430;
// ---- Strahler confluence rule (kept for the stream tools; no caller) ----

// The state of one confluence test: the current order level in, the result
// flag and order out.
struct ConfluenceState {
    int orderLevel = 0;
    int resultFlag = 0;
    double resultOrder = 0.0;
};
// Applies the Strahler rule to cell (col, row): the neighbours draining into
// it (pointer codes of raster/d8_pointer) whose mask value is maskValue give
// their orders; see the terrain-attribute help for the rule. The grids are
// indexed (column, row) and must hold the cell's eight neighbours.
void checkConfluenceSO(int row, int col, const BorderedGrid& matSM, const BorderedGrid& matMask,
                       float maskValue, const PointerGrid& matrixFlow, ConfluenceState& state);

}  // namespace kuv
