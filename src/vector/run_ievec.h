#pragma once
// Import/Export Vector File: one conversion per run between a vector file
// and GRASS ASCII, Idrisi ASCII or XYZ text.

#include <filesystem>
#include <functional>
#include <string>

namespace kuv {

// The six options, in the dialog's order.
enum class VectorConversion { GtoT, ItoT, XYZtoT, TtoG, TtoI, TtoXYZ };

struct IEVecOptions {
    std::string inputName;   // txtDEM, as typed
    std::string outputName;  // txtOutput, as typed
    VectorConversion conversion = VectorConversion::GtoT;
};

// The input path of a run: exports read a vector file, ".vtr" added unless
// the text holds a point; the Idrisi import adds ".vxp" to a text with a
// folder and no point; the GRASS and XYZ imports take the text as typed. A
// text without a folder means the working directory.
std::filesystem::path ieVecInputPath(const std::string& text, VectorConversion conversion);
// The output path: the name with the option's extension (".asc", ".vxp",
// ".xyz" for the exports, ".vtr" for the imports) unless it ends in it; a
// name without a folder means the working directory.
std::filesystem::path ieVecOutputPath(const std::string& text, VectorConversion conversion);

// Refuses empty names ("It is necessary to enter a DEM or Output name."),
// calls `onAccepted`, shows "Running: Import/Export Vector", runs the
// conversion and clears the status. True when the output was written.
bool runIEVec(IEVecOptions& options, const std::function<void()>& onAccepted = {});

}  // namespace kuv
