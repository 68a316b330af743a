#pragma once
// The depressional runoff tracker's simulation: a precipitation series
// stepped through the storage of the depressions of a depression
// information file, fill and spill without losses, and the text of its
// report.

#include <cstdint>
#include <string>
#include <vector>

#include "depressions/depression_info.h"

namespace kuv::drt {

// One line of a precipitation series.
struct PrecipStep {
    double time = 0;
    double depth = 0;
};

// One line of the report's table.
struct StepResult {
    double time = 0;
    double depth = 0;
    double q = 0;
    double qWithoutDeps = 0;
    double effCA = 0;
    double depStorage = 0;
};

// A depression as it became full: its id, the cumulative depth then, and
// its volume over its catchment area.
struct InundationEntry {
    std::int32_t id = 0;
    double cumulativePrecip = 0;
    double volumeOverArea = 0;
};

struct RunoffReport {
    std::int32_t outletId = 0;
    std::vector<StepResult> steps;
    std::vector<std::int32_t> connectedDepressions;  // the outlet first, breadth first
    double totalConnectedArea = 0;
    std::vector<InundationEntry> inundationSequence;
};

// Runs the series through the depressions (rows 1 .. n of
// matrixDepressInfo, row k depression k). The connected depressions are
// found breadth first up the drainsTo links from the outlet, each listed
// once. Non-nested depressions start at minus their volume, nested ones at
// 0. A wet step rains p × catchment area on every non-nested depression in
// ascending id (setting nested ones to 0), then spills every non-nested
// depression holding more than it can store, in passes of ascending id
// until a pass spills nothing: a receiver of higher id spills in the same
// pass, one of lower id in the next. A dry step changes nothing. The outlet
// id must be a row of the table.
// Only the depressions that can still change the report are stepped: the
// outlet, the interior depressions not yet full and what spills into them,
// over flat arrays in ascending id, the first pass over all of them and the
// later ones over those that received water; the report is that of the
// passes over every depression, bit for bit.
RunoffReport trackRunoff(const std::vector<DifLine>& matrixDepressInfo,
                         const std::vector<PrecipStep>& matPrecip, double timeStep,
                         std::int32_t outletId);

// The report's text: TAB-separated columns, CR LF after every line.
std::string runoffReportText(const RunoffReport& report);

}  // namespace kuv::drt
