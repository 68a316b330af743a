#pragma once
// Compute Secondary Attributes: the run procedure of its dialog. It reads the
// DEM, routes flow with the chosen method (secondary_attributes.h), works out
// the wetness index, stream power and LS factor, and writes them; and the
// status texts its routing shows.

#include <filesystem>
#include <functional>
#include <string>

#include "hydrology/routing_engine.h"
#include "hydrology/secondary_attributes.h"
#include "raster/grid.h"

namespace kuv {

bool calcSecondaryAttributes(SecondaryAttributesOptions& options,
                             const std::function<void()>& onAccepted = {});

// The engine hooks of this tool's area drivers: status texts only, no
// progress bar. FD8, ADRA and FD8-Quinn show "(pre-processing)" in memory
// mode, D-infinity in both; every driver shows "(n%)" as start cells are
// pulled (whole percentages, halves to even, repeats dropped, never above
// 100); FD8, D-infinity and ADRA close with their bare name.
RoutingHooks secondaryAttributesHooks(FlowAlgorithm algorithm, bool optimizeForMemory);

// The values the secondary terrain attributes dialog holds for its area
// operations while a run is under way, and those operations under their
// own names and parameter orders. Each drives the routing engine with this
// tool's status texts (secondaryAttributesHooks) and writes no file; the
// DEM paths they take are accepted and not used.

class SecondaryAttributesRun {
  public:
    SecondaryAttributesRun() = default;
    // Takes the mode and the boxes the operations read from the options
    // (checked by the run procedure before).
    explicit SecondaryAttributesRun(const SecondaryAttributesOptions& options);

    // The routing state of the dialog: totalRow, totalCol, gridRes and
    // randomField (set by the run before an operation), the mode, and the
    // counters the operations keep (loopNum, scanDepth, cellsDone,
    // flowProportion).
    RoutingContext routing;
    // The boxes the operations read: txtMaxMu (p of FD8, FRho8 and
    // FD8-Quinn), txtCIT, and the ADRA options dialog's bounds and form.
    std::string txtMaxMu = "6";
    std::string txtCIT = "100000";
    std::string txtLB = "0";
    std::string txtUB = "200";
    bool optSigmoid = false;

    // D8 and Rho8 pointers of the DEM (codes, ring -99), and the D8 area
    // in cells on such a pointer; the texts are "Running: D8 (n%)" for both.
    void createPointerD8(const BorderedGrid& matrixB, const std::filesystem::path& asciiDEM,
                         BorderedGrid& matrixFlow);
    void createPointerRho8(const BorderedGrid& matrixB, const Grid<float>& randomField,
                           const std::filesystem::path& asciiDEM, BorderedGrid& matrixFlow);
    void D8CA(const std::filesystem::path& asciiDEM, BorderedGrid& matrixCatchArea,
              const BorderedGrid& matrixFlow);
    // FD8, or FRho8 when routing.randomField is filled, with p from
    // txtMaxMu: empty gives 10, above 100 gives 100, 0 and below as they are.
    void catchArea(const BorderedGrid& matrixB, BorderedGrid& matrixCatchArea,
                   const std::filesystem::path& asciiDEM);
    // Builds the facet pointer, runs DinfCA on it and releases it.
    void createDinfPointer(const BorderedGrid& matrixB, BorderedGrid& matrixCatchArea,
                           const std::filesystem::path& asciimatrixB);
    void DinfCA(const std::filesystem::path& asciiDEM, BorderedGrid& matrixCatchArea,
                const BorderedGrid& matrixFlow);
    // ADRA with the bounds and form of the ADRA options (the streams option
    // is not read), FD8-Quinn with txtMaxMu (above 100 gives 100) and
    // txtCIT. Both route over a D8 pointer of their own. `channels` gets
    // nothing the run reads.
    void catchArea_ADRA(const BorderedGrid& matrixB, BorderedGrid& matrixCatchArea,
                        const std::filesystem::path& asciiDEM, BorderedGrid& channels);
    void catchArea_Quinn(const BorderedGrid& matrixB, BorderedGrid& matrixCatchArea,
                         const std::filesystem::path& asciiDEM, BorderedGrid& channels);

    // The operation of the chosen algorithm, as the run procedure calls it:
    // the contributing area in cells of every interior cell. Rho8 and FRho8
    // read routing.randomField, which the caller fills.
    BorderedGrid contributingArea(FlowAlgorithm algorithm, const BorderedGrid& matrixB,
                                  const std::filesystem::path& asciiDEM = {});
};

}  // namespace kuv
