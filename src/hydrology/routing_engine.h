#pragma once
// The routing engine: the pointer rules, share rules and accumulations of
// every routing method, as functions over grids.
//
// A tool that routes flow (the flow routing tool, the calculator's D8 area,
// the compound-index tools, the ADRA and FD8-Quinn drivers) fills a
// RoutingContext once at the start of its run with what the run knows: the
// DEM's size and cell size, the random field of Rho8 and FRho8, the mode and
// the method's parameters as values. The engine reads them from there and
// never from a dialog; it returns its grids, writes no file and shows no
// message. What it tells the user goes through the context's hooks, which
// the driving tool supplies with its own status texts and progress.
//
// Grids are indexed (column, row), columns 0..totalCol+1 and rows
// 0..totalRow+1 (the ring), unless stated. The DEM's ring holds kRingValue;
// pointer grids mark their ring with kPointerRing. Neighbours are visited in
// the order of the one neighbour table (raster/neighbours.h): NE, E, SE, S,
// SW, W, NW, N, direction numbers 1..8.
//
// Accumulation runs in one of two modes. Speed mode pulls the area of every
// start cell's upslope tree in one walk. Memory mode first cuts every flow
// tree into levels (a scan that climbs from the cells of one level marks the
// cells it reaches at the depth limit as the next level) and then pulls
// level by level from the highest down. Both give the same areas bit for
// bit; both keep explicit stacks, so no call nests deeper than a few frames
// whatever the length of the flow paths. The D8 and Rho8 areas of speed
// mode are counts, and while every count is exact in single precision they
// are worked out by walks down the flow paths instead, which give the same
// bits sooner.

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <random>

#include "hydrology/level_cut.h"
#include "raster/grid.h"
#include "raster/ring_value.h"
#include "raster/rounding.h"

namespace kuv {

// Pointer grids mark their ring with -99.
inline constexpr float kPointerRing = -99.0f;
// Memory mode cuts flow trees at this nesting depth.
inline constexpr int kLevelDepthLimit = 1000;

// An accumulated area as it is stored. Which NaN an operation returns when
// both its operands are NaN is not fixed: the optimiser may swap the
// operands of + and *, so that one build gives the NaN of one operand and
// another build the other (x86 keeps the first operand's; a NaN made by
// 0 × inf or inf - inf is negative, one read from a file usually
// positive). A NaN area is therefore stored as the one quiet NaN, so that
// every build writes the same bits.
inline float storedArea(double a) {
    return std::isnan(a) ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(a);
}

// The unit an area is written in; None when no type is selected.
enum class AreaOutputType { None, TotalArea, SpecificArea, UpslopeElements };

// The moments of an accumulation a driver may show.
enum class RoutingStep {
    Begin,       // the accumulation starts (both modes)
    CutLevels,   // memory mode: the level cut starts
    Accumulate,  // the pulls start (cellsDone is 0)
    Finished,    // every area is known
};

// What the engine tells its driver. Every hook may be empty.
struct RoutingHooks {
    // A step of an accumulation: the driver shows its status text.
    std::function<void(RoutingStep)> step;
    // Memory mode: the pulls of `level` (of `levels`, pulled from the highest
    // down) start.
    std::function<void(int level, int levels)> level;
    // A start cell (an outlet in speed mode, a level cell in memory mode) has
    // been pulled; cellsDone cells have been computed of cellCount.
    std::function<void(std::int32_t cellsDone, double cellCount)> startCellDone;
    // Progress after each row of a pass: the fraction row / rows.
    std::function<void(float fraction)> progress;
};

// What one routing run knows, read once at its start.
struct RoutingContext {
    int totalRow = 0;
    int totalCol = 0;
    float gridRes = 0.0f;
    // One random number per cell (columns 1..totalCol, rows 1..totalRow, no
    // ring), one of 0, 0.001, ..., 0.999, for Rho8 and FRho8. Empty means 0
    // everywhere (FD8).
    Grid<float> randomField;

    // Memory mode (otherwise speed mode) and the depth at which its level
    // scans cut.
    bool optimizeForMemory = true;
    int levelDepthLimit = kLevelDepthLimit;

    // Method parameters.
    float pVal = 0.0f;               // exponent p of FD8, FRho8 and FD8-Quinn
    float LB = 0.0f, UB = 0.0f;      // ADRA transition bounds
    bool sigmoidTransition = false;  // ADRA transition form (otherwise linear)
    bool createStreams = false;      // ADRA: mark channels and write them
    float CIT = 0.0f;                // FD8-Quinn channel initiation threshold, m²
    float rmsError = 0.0f;           // Monte Carlo elevation error
    AreaOutputType outputType = AreaOutputType::SpecificArea;
    bool lnOutput = false;

    // Run state: the level counter of memory mode (one above the highest
    // level after an accumulation) and realisation counter of Monte Carlo;
    // the nesting depth of the level scan (the walks keep their own stack,
    // so it is 0 between scans); the cells an accumulation has computed.
    int loopNum = 0;
    int scanDepth = 0;
    std::int32_t cellsDone = 0;
    // The area, in cells, the last ADRA or FD8-Quinn share passed.
    double flowProportion = 0.0;

    RoutingHooks hooks;
    // The explicit stack the walks share.
    flow::Walker walker;

    // Neighbour offsets of the DEM's grid width.
    flow::Neighbours neighbours() const { return flow::Neighbours(totalCol + 2); }
    void report(RoutingStep s) const {
        if (hooks.step) hooks.step(s);
    }
};

// A context for a DEM of the given size.
RoutingContext routingContext(int totalCol, int totalRow, float gridRes);

// The fewest cells a strip of the D8 run's passes over the cores is given
// (about 256 K; the lightest passes take four times as many), so that a
// small grid goes to few threads. The tests set it lower with
// ScopedStripCells to reach several strips on small grids.
long long stripCells();
class ScopedStripCells {
  public:
    explicit ScopedStripCells(long long cells);
    ~ScopedStripCells();
    ScopedStripCells(const ScopedStripCells&) = delete;
    ScopedStripCells& operator=(const ScopedStripCells&) = delete;

  private:
    long long saved_;
};

// Random numbers r = Int(Rnd * 1000) / 1000 per cell (columns 1..totalCol,
// rows 1..totalRow), rows north to south, columns west to east, drawn from
// `generator` as the host's rnd() draws (the run hands the host's own).
Grid<float> drawRandomField(int totalCol, int totalRow, std::mt19937& generator);

// ---- D8 and Rho8 ----

// D8 and Rho8 pointer grids: every interior cell gets the D8 code of its
// steepest strictly lower neighbour or 0, the ring -99. D8 measures
// diagonals as 1.4142 cells and keeps the first of equal slopes; Rho8
// measures them as (2 - r) cells and keeps the last.
BorderedGrid createPointerD8(const RoutingContext& ctx, const BorderedGrid& matrixB);
BorderedGrid createPointerRho8(const RoutingContext& ctx, const BorderedGrid& matrixB,
                               const Grid<float>& randomField);
// The same codes in bytes, the ring 99 (d8::Ring): a quarter of the memory,
// for a run that keeps its pointer only to accumulate it.
PointerGrid createPointerD8Codes(const RoutingContext& ctx, const BorderedGrid& matrixB);
PointerGrid createPointerRho8Codes(const RoutingContext& ctx, const BorderedGrid& matrixB,
                                   const Grid<float>& randomField);

// D8 contributing area of a pointer grid (single-precision codes with ring
// -99, or byte codes): interior cells get their cell counts, the ring 0.
BorderedGrid D8CA(RoutingContext& ctx, const BorderedGrid& matrixFlow);
BorderedGrid D8CA(RoutingContext& ctx, const PointerGrid& matrixFlow);
// The same, the areas made in `storage` when it has the pointer grid's
// bounds (a grid the caller no longer needs, such as the DEM's).
BorderedGrid D8CA(RoutingContext& ctx, const PointerGrid& matrixFlow, BorderedGrid&& storage);
// Level scan of one start cell (memory mode): the cell levelDepthLimit - 1
// steps upslope gets depthNum in depthSearch. Returns whether it cut a cell.
bool D8Scan(RoutingContext& ctx, int row, int col, Grid<std::int32_t>& depthSearch,
            const BorderedGrid& matrixFlow, std::int32_t depthNum);
// The area of cell (col, row), computing every draining neighbour whose area
// is still 0 first.
void D8AREA(RoutingContext& ctx, int row, int col, BorderedGrid& matrixCatchArea,
            const BorderedGrid& matrixFlow);

// ---- FD8 family ----

// FD8-family pointer grids: each interior cell holds the sum of the D8 codes
// of its strictly lower neighbours (0..255), the ring -99. FRho8's random
// field changes slopes but not their signs, so both give the same grid.
BorderedGrid createPointer(const RoutingContext& ctx, const BorderedGrid& matrixB);
BorderedGrid createFRho8Pointer(const RoutingContext& ctx, const BorderedGrid& matrixB,
                                const Grid<float>& randomField);

// FD8 and FRho8 contributing area with exponent ctx.pVal: every cell passes
// its area to all of its strictly lower neighbours in shares proportional to
// slope^p; FRho8 when ctx.randomField is filled.
BorderedGrid catchArea(RoutingContext& ctx, const BorderedGrid& matrixB);
void DfracAREA(RoutingContext& ctx, int row, int col, BorderedGrid& matrixCatchArea,
               const BorderedGrid& matrixB, float mu);

// The share of fracFlow: the part of the giving cell's area that goes to one
// neighbour, and that part times the giving cell's area.
struct FlowShare {
    double proportion = 0.0;
    double flowProportion = 0.0;
};
// The share of the area of the upslope cell (column Y, row X) that goes to
// its neighbour on the far side of `direction` (1 NE .. 8 N, as seen from
// the receiving cell).
FlowShare fracFlow(const RoutingContext& ctx, const BorderedGrid& matrixB, int X, int Y,
                   int direction, const BorderedGrid& matrixCatchmentArea, float mu);
// Level scan of the dispersive routings (also of the ADRA and FD8-Quinn
// drivers): climbs to strictly higher neighbours not yet visited when the
// cell was entered. Returns whether it cut a cell.
bool FD8Scan(RoutingContext& ctx, int row, int col, Grid<std::int32_t>& depthSearch,
             const BorderedGrid& matrixB, std::int32_t depthNum, Grid<std::uint8_t>& visited);
// Start cells of the dispersive routings: no neighbour is lower.
bool isFD8Outlet(const BorderedGrid& matrixB, const flow::Neighbours& nb, std::size_t cell);

// ---- ADRA and FD8-Quinn ----
//
// Proportional accumulation: a cell's area is 1 plus the area each strictly
// higher neighbour (not holding 999999) passes to it, that neighbour's own
// area being completed first; the shares are added in neighbour order in
// double precision and the sum stored in single precision. The share rule
// of ADRA or FD8-Quinn decides each pair's part and marks the giving cell in
// `channels` (1 channel, 0 not) when it is a channel cell. `matFlow` is the
// D8 pointer grid of createPointerD8, which the channel-inflow rule reads:
// a cell that a channel cell's D8 code points to is a channel cell too.
//
// ADRA (ctx.gridRes, LB, UB, sigmoidTransition): with a = g × area and
// x = a × tan²S (tan S by central differences over 2g), a cell above UB is
// a channel and passes all to its steepest-descent neighbour (the last of
// equally steep ones); below LB it divides by slope (|s_d| / Σ); in between
// it blends the two by w(t), t = (x - LB) / (UB - LB), linear or
// sigmoidal, t = 1 when LB = UB = x.
//
// FD8-Quinn (ctx.gridRes, CIT, pVal): with a = g² × area, a cell above CIT
// is a channel; the others pass |s_d|^e / Σ|s_k|^e with
// e = min((a / CIT + 1)^p, 100), exponent 1 when every power underflows and
// the slopes scaled by the steepest one when the sum overflows.

// The area (cells) that the giving cell (column X, row Y) passes to its
// neighbour on the far side of `direction` (1 NE .. 8 N, where the giver
// lies as seen from the receiver, which must be strictly lower). Left in
// ctx.flowProportion as well. A giving cell whose area is 0 gets area 1.
double fracFlow_ADRA(RoutingContext& ctx, const BorderedGrid& matrixB, int Y, int X, int direction,
                     BorderedGrid& matrixCatchmentArea, BorderedGrid& channels,
                     const BorderedGrid& matFlow);
double fracFlow_Quinn(RoutingContext& ctx, const BorderedGrid& matrixB, int Y, int X, int direction,
                      BorderedGrid& matrixCatchmentArea, BorderedGrid& channels,
                      const BorderedGrid& matFlow);

// The area of cell (col, row), every upslope cell whose area is still 0
// computed first, on the context's explicit stack.
void ADRA_accum(RoutingContext& ctx, int row, int col, BorderedGrid& matrixCatchArea,
                const BorderedGrid& matrixB, BorderedGrid& channels, const BorderedGrid& matFlow);
void Quinn_accum(RoutingContext& ctx, int row, int col, BorderedGrid& matrixCatchArea,
                 const BorderedGrid& matrixB, BorderedGrid& channels, const BorderedGrid& matFlow);

// The areas of a whole DEM in the context's mode, started at every cell
// with no lower neighbour (speed mode) or level by level from the highest
// (memory mode, levels cut by the FD8Scan rule). Each giving cell's slopes,
// sums and channel status are found once, at its first share, by the same
// operations as fracFlow_ADRA and fracFlow_Quinn. For ADRA with
// ctx.createStreams, each start or level cell becomes a channel cell after
// its pull when a channel cell drains into it by D8, and `channels` is
// returned (1/0); otherwise it is empty. matFlow is consumed.
struct ProportionalArea {
    BorderedGrid area;      // cells; the ring 0
    BorderedGrid channels;  // ADRA with createStreams only
};
ProportionalArea adraArea(RoutingContext& ctx, const BorderedGrid& matrixB, BorderedGrid&& matFlow);
ProportionalArea quinnArea(RoutingContext& ctx, const BorderedGrid& matrixB,
                           BorderedGrid&& matFlow);
// The same from the D8 codes as bytes (99 on the ring), which are consumed.
ProportionalArea adraArea(RoutingContext& ctx, const BorderedGrid& matrixB, PointerGrid&& pointer);
ProportionalArea quinnArea(RoutingContext& ctx, const BorderedGrid& matrixB, PointerGrid&& pointer);

// ---- D-infinity ----

// D-infinity pointer grid: azimuth in degrees clockwise from north on a
// 0.1 degree raster, north 360, -1 where no neighbour is lower, the ring -99.
BorderedGrid createDinfPointer(const RoutingContext& ctx, const BorderedGrid& matrixB);
// D-infinity contributing area of an azimuth grid, in cells.
BorderedGrid DinfCA(RoutingContext& ctx, const BorderedGrid& matrixFlow);
bool DinfScan(RoutingContext& ctx, const BorderedGrid& matrixFlow, Grid<std::uint8_t>& visited,
              Grid<std::int32_t>& depthSearch, std::int32_t depthNum, int row, int col);
void DinfAREA(RoutingContext& ctx, const BorderedGrid& matrixFlow, BorderedGrid& matrixCatchArea,
              int row, int col);

// ---- Monte Carlo ----

// The mean D8 area, in cells, of 100 realisations of the DEM (held (row,
// column), ring 999999) plus Gaussian error of RMS ctx.rmsError (> 0), drawn
// from `generator` as the host's rnd() draws (the run hands the host's own).
// Interior cells of the result hold the means, the ring 0. eachPointer,
// when given, sees the pointer grid of every realisation; when it returns
// false the run ends without a result.
std::optional<LegacyGrid<float>> randField(
    RoutingContext& ctx, const LegacyGrid<float>& matrixB, std::mt19937& generator,
    const std::function<bool(const BorderedGrid&)>& eachPointer = {});

// ---- Output values ----

// roundToDecimals (n decimal places, halves to even) is in raster/rounding.h.

// The value written for an area of `cells` cells (g the cell size): total
// area cells × g², specific area (cells × g²) / g, otherwise the cell count,
// in double precision; with `ln` its natural logarithm; rounded to 2
// decimals. An area of 0 or less (a cell no flow path reached) gives 0.
float areaOutputValue(double cells, AreaOutputType type, bool ln, float gridRes);

// Replaces every interior area by its output value in ctx's output type and
// logarithm (areas of 0 stay 0), rounded to 2 decimals.
void convertAreas(const RoutingContext& ctx, BorderedGrid& matrixCatchArea);

}  // namespace kuv
