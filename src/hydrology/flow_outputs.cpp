/*
 * Turns the settings of a routing run into output file names. The method and area type become
 * short codes, the codes become a suffix, and flowOutputPath puts that suffix behind the DEM's
 * name in the host's working directory. Nothing is stored between calls, and an enum value outside
 * the method lists yields an empty string.
 */
#include "hydrology/flow_outputs.h"

#include <cctype>

#include "host/host.h"

namespace kuv {

std::string methodCode(FlowAlgorithm algorithm) {
    switch (algorithm) {
        case FlowAlgorithm::D8:
            return "D8";
        case FlowAlgorithm::Rho8:
            return "Rho8";
        case FlowAlgorithm::FD8:
            return "FD8";
        case FlowAlgorithm::FRho8:
            return "FRho8";
        case FlowAlgorithm::FD8Quinn:
            return "FD8Quinn";
        case FlowAlgorithm::ADRA:
            return "ADRA";
        case FlowAlgorithm::DInfinity:
            return "Dinf";
        case FlowAlgorithm::MonteCarlo:
            return "MCS";
    }
    return "";
}

std::string areaOutputCode(AreaOutputType type, bool dispersal) {
    switch (type) {
        case AreaOutputType::TotalArea:
            return dispersal ? "UDA" : "UCA";
        case AreaOutputType::SpecificArea:
            return dispersal ? "SDA" : "SCA";
        default:
            return dispersal ? "NDE" : "NUE";
    }
}

std::string areaSuffix(FlowAlgorithm algorithm, AreaOutputType type, bool dispersal) {
    return "_" + methodCode(algorithm) + "_" + areaOutputCode(type, dispersal) + ".dep";
}

// The suffixes are spelled out because their patterns differ: D8 has an underscore before "pntr",
// FD8 has none, and FD8Quinn has a capital P. Monte Carlo shares the D8 name.
std::string pointerSuffix(FlowAlgorithm algorithm) {
    switch (algorithm) {
        case FlowAlgorithm::D8:
            return "_D8_pntr.dep";
        case FlowAlgorithm::Rho8:
            return "_Rho8_pntr.dep";
        case FlowAlgorithm::FD8:
            return "_FD8pntr.dep";
        case FlowAlgorithm::FRho8:
            return "_FRho8pntr.dep";
        case FlowAlgorithm::FD8Quinn:
            return "_FD8QuinnPntr.dep";
        case FlowAlgorithm::ADRA:
            return "_ADRApntr.dep";
        case FlowAlgorithm::DInfinity:
            return "_Dinf_pntr.dep";
        case FlowAlgorithm::MonteCarlo:
            return "_D8_pntr.dep";
    }
    return "";
}

// Only one ending is cut, in either case: "hill.DEP" gives "hill" and "hill.dep.dep" gives
// "hill.dep".
std::string demBaseName(const std::filesystem::path& asciiDEM) {
    std::string name = asciiDEM.filename().string();
    if (name.size() >= 4) {
        const std::string end = name.substr(name.size() - 4);
        bool dep = end[0] == '.';
        for (int i = 1; i < 4; ++i)
            dep = dep && std::tolower(static_cast<unsigned char>(end[i])) == "dep"[i - 1];
        if (dep) name.resize(name.size() - 4);
    }
    return name;
}

std::filesystem::path flowOutputPath(const std::filesystem::path& asciiDEM,
                                     const std::string& suffix) {
    // The suffix joins the name before the slash operator, so it extends the file name and adds no
    // path component.
    return host().workingDirectory() / (demBaseName(asciiDEM) + suffix);
}

}  // namespace kuv
