/*
 * Runs one conversion between the program's vector files and a foreign text format. The chosen
 * conversion settles three things: how the input name is completed, which extension the output
 * gets, and which import or export routine is called. runIEVec builds both paths first, then
 * dispatches, and passes on the routine's result as its own.
 */
#include "vector/run_ievec.h"

#include "host/host.h"
#include "raster/image_names.h"
#include "raster/tool_input.h"
#include "vector/vector_interchange.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

bool isExport(VectorConversion c) {
    return c == VectorConversion::TtoG || c == VectorConversion::TtoI ||
           c == VectorConversion::TtoXYZ;
}

const char* outputExtension(VectorConversion c) {
    switch (c) {
        case VectorConversion::TtoG:
            return ".asc";
        case VectorConversion::TtoI:
            return ".vxp";
        case VectorConversion::TtoXYZ:
            return ".xyz";
        // The three imports end here, since they all produce a vector file.
        default:
            return ".vtr";
    }
}

}  // namespace

fs::path ieVecInputPath(const std::string& text, VectorConversion conversion) {
    const bool folder = text.find('/') != std::string::npos;
    const bool point = text.find('.') != std::string::npos;
    std::string name = text;
    // For an export "roads" becomes "roads.vtr" in the working directory. For the Idrisi import
    // "in/roads" becomes "in/roads.vxp", while a plain "roads" is looked up under that very name.
    if (!point) {
        if (isExport(conversion))
            name += ".vtr";
        else if (conversion == VectorConversion::ItoT && folder)
            name += ".vxp";
    }
    if (folder) return fs::path(name);
    return host().workingDirectory() / name;
}

fs::path ieVecOutputPath(const std::string& text, VectorConversion conversion) {
    return resolveName(text, outputExtension(conversion));
}

bool runIEVec(IEVecOptions& options, const std::function<void()>& onAccepted) {
    Host& h = host();
    // Trimming serves this test alone; the paths below are built from the names as typed.
    if (trimmed(options.inputName).empty() || trimmed(options.outputName).empty())
        return refuse(kTitleErrorLowerHas, kNoDemOrOutputName);
    const fs::path input = ieVecInputPath(options.inputName, options.conversion);
    const fs::path output = ieVecOutputPath(options.outputName, options.conversion);

    if (onAccepted) onAccepted();
    h.setStatus("Running: Import/Export Vector");
    bool written = false;
    // Tested in the dialog's order; exactly one applies.
    switch (options.conversion) {
        case VectorConversion::TtoG:
            written = exportGRASSVector(input, output);
            break;
        case VectorConversion::GtoT:
            written = importGRASSVector(input, output);
            break;
        case VectorConversion::ItoT:
            written = importIdrisiVector(input, output);
            break;
        case VectorConversion::TtoI:
            // Besides the resolved path, this export also takes the input name as the user typed
            // it.
            written = exportIdrisiVector(input, output, options.inputName);
            break;
        case VectorConversion::XYZtoT:
            written = importXYZPoints(input, output);
            break;
        case VectorConversion::TtoXYZ:
            written = exportXYZPoints(input, output);
            break;
    }
    h.clearStatus();
    return written;
}

}  // namespace kuv
