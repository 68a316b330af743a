#include "analysis/run_zscores.h"

#include "analysis/zscore_transform.h"
#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_io.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

bool convertToZScores(const std::filesystem::path& inputHeader, std::filesystem::path& outputHeader,
                      bool* reasonGiven) {
    Host& h = host();
    if (!fileExists(inputHeader)) {
        h.message(MessageIcon::None, kTitleError, "Input file not found");
        return false;
    }
    return withMemoryGuard([&] {
        ImageHeader header;
        BorderedGrid grid;
        if (!readInputImage(inputHeader, header, grid, kRingValue, 1.0)) return false;
        h.setStatus("Running: Convert to Z-Scores (Pass 1 of 2)");
        const ProgressFn progress = hostProgress();
        bool finite = true;
        const auto stats = zScoreStatistics(grid, progress, &finite);
        // A NaN or infinite cell would make the mean, and so every score,
        // NaN (and the variance test would take it for no spread); the sums
        // of the first pass tell, with the message of refuseNonFiniteValues.
        if (!finite) {
            if (reasonGiven) *reasonGiven = true;
            return refuse(kTitleError, kNotFinite);
        }
        if (!stats) {
            if (reasonGiven) *reasonGiven = true;
            return refuse(kTitleError, kNoSpread);
        }
        h.setStatus("Running: Convert to Z-Scores (Pass 2 of 2)");
        applyZScores(grid, *stats, progress);
        h.setStatus("Running: writing file");
        return writeImage({inputHeader, header}, std::move(grid), outputHeader, 1, header.rows, 1,
                          header.cols, "float");
    });
}

}  // namespace kuv
