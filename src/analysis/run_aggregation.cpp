/*
 * Checks the dialog's entries against the input header, then aggregates the image in blocks of f
 * by f cells and writes the result. Everything before onAccepted works from the typed texts and
 * the header, so a refusal there costs no reading of cells. After it the work runs inside the
 * memory guard, and the kind of output decides which header and size are written.
 */
#include "analysis/run_aggregation.h"

#include <filesystem>
#include <optional>

#include "analysis/transforms_run_support.h"
#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/number_text.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

bool runAggregation(AggregationOptions& o, const std::function<void()>& onAccepted) {
    Host& h = host();
    const std::optional<double> typed = parseNumber(o.factorText);
    // The limits apply to the rounded value, not the typed one: 1.5 becomes 2 and passes the
    // minimum, 2.5 also becomes 2, and 32767.4 becomes 32767 and stays in range.
    const double rounded = typed ? roundHalfEven(*typed) : 0.0;
    if (!typed || rounded > 32767.0 || rounded < -32768.0) {
        h.message(MessageIcon::None, kTitleApplication, "Invalid aggregation factor.");
        return false;
    }
    const int f = static_cast<int>(rounded);
    if (f < 2)
        return refuse(kTitleErrorLowerHas,
                      "Aggregation factor must be greater than or equal to 2.");
    if (trimmed(o.demName).empty() || trimmed(o.outputName).empty())
        return refuse(kTitleErrorLowerHas, kNoDemOrOutputName);
    const std::filesystem::path input = resolveName(o.demName);
    if (!fileExists(input)) {
        showDemMissing();
        return false;
    }
    ImageHeader header;
    if (!readInputHeader(input, header) || refuseHeaderExtent(input, header)) return false;
    // The smaller dimension sets the limit, so an image of 10 rows and 20 columns takes a factor
    // of 10 but not 11.
    if (f > header.rows || f > header.cols)
        return refuse(kTitleErrorLowerHas,
                      "Aggregation factor must not be greater than the number of rows or "
                      "columns.");
    std::filesystem::path output = resolveName(o.outputName);

    if (onAccepted) onAccepted();
    StatusForRun status("Running: Pixel Aggregation");
    return withMemoryGuard([&] {
        BorderedGrid grid;
        if (!readCheckedInputImage(input, header, grid, kRingValue, 1.0)) return false;
        const BorderedGrid result = aggregateBlocks(grid, f, o.output, hostRowProgress());
        grid.release();
        // The pattern is written at the input's full size, so it can keep the input's header.
        if (o.output == AggregationOutput::Pattern)
            return writeImageWhole({input, header}, result, output, 1, header.rows, 1, header.cols);
        // The other outputs have fewer cells, so size and edges must both come from the aggregated
        // extent.
        const ImageHeader e = aggregationExtent(header, f);
        return writeImageWhole(headerLines(e.north, e.south, e.east, e.west, e.cols, e.rows),
                               result, output, 1, e.rows, 1, e.cols);
    });
}

}  // namespace kuv
