#include "conditioning/run_fill.h"

#include <filesystem>

#include "conditioning/fill_jenson_domingue.h"
#include "conditioning/fill_planchon_darboux.h"
#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/tool_input.h"

namespace kuv {

bool runFill(FillOptions& options, const std::function<void()>& onAccepted) {
    Host& h = host();
    if (trimmed(options.demName).empty() || trimmed(options.outputName).empty())
        return refuse(kTitleErrorLowerHas, kNoDemOrOutputName);
    const std::filesystem::path demHeaderPath = resolveName(options.demName);
    if (!fileExists(demHeaderPath)) {
        showDemMissing();
        return false;
    }
    std::filesystem::path output = resolveName(options.outputName);
    const double conversionFactor = conversionFactorFor(options.unit);

    if (onAccepted) onAccepted();
    h.setStatus("Running: Fill Depressions (pre-processing)");
    const bool filled =
        options.method == FillMethod::PlanchonDarboux
            ? fillDepressions(demHeaderPath, output, conversionFactor, options.fixFlats)
            : fillToSpillLevels(demHeaderPath, output, conversionFactor, options.fixFlats);
    if (!filled) h.message(MessageIcon::None, "", "Filling operation failed.");
    h.clearStatus();
    return filled;
}

}  // namespace kuv
