#pragma once
// Names and values of the flow routing outputs.
//
// Every output goes to the working directory under the DEM's base name and
// a suffix: pointer files "_D8_pntr.dep", "_FD8pntr.dep", ...; area files
// "_" + method code + "_" + output code + ".dep", the output code UCA, SCA
// or NUE for catchment area and UDA, SDA or NDE for dispersal area.

#include <filesystem>
#include <string>

#include "hydrology/run_flow_routing.h"

namespace kuv {

// "D8", "Rho8", "FD8", "FRho8", "FD8Quinn", "ADRA", "Dinf" or "MCS".
std::string methodCode(FlowAlgorithm algorithm);

// "UCA"/"UDA" for total area, "SCA"/"SDA" for specific area, otherwise
// "NUE"/"NDE" (also when no type is selected).
std::string areaOutputCode(AreaOutputType type, bool dispersal);

// "_" + method code + "_" + output code + ".dep".
std::string areaSuffix(FlowAlgorithm algorithm, AreaOutputType type, bool dispersal);

// The pointer-file suffix of a method.
std::string pointerSuffix(FlowAlgorithm algorithm);

// The DEM's base name: the file name less its ".dep" ending.
std::string demBaseName(const std::filesystem::path& asciiDEM);

// The working directory, the DEM's base name and the suffix.
std::filesystem::path flowOutputPath(const std::filesystem::path& asciiDEM,
                                     const std::string& suffix);

}  // namespace kuv
