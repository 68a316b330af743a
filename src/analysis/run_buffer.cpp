/*
 * Marks the cells lying within a given distance of an image's target cells. One grid carries the
 * work through: it begins as a copy of the input, becomes the start state of the spread, then
 * holds distances and finally the output classes. The original values are kept beside it until the
 * classification is done, because the targets get them back.
 */
#include "analysis/run_buffer.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "analysis/buffer.h"
#include "analysis/spread_distance.h"
#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/ring_value.h"
#include "raster/spread.h"
#include "raster/tool_input.h"

namespace kuv {

namespace {

// The finite single-precision value of a box, or none after the message.
std::optional<float> valueOf(const std::string& box) {
    return singleFromBox(box, kTitleError, kBufferValuesRefused);
}

}  // namespace

bool runBuffer(BufferOptions& o, const std::function<void()>& onAccepted) {
    if (trimmed(o.txtDEM).empty() || trimmed(o.txtOutput).empty())
        return refuse(kTitleErrorLowerHas, kNoImageOrOutputName);
    const std::filesystem::path input = resolveName(o.txtDEM);
    if (!fileExists(input)) {
        showDemMissing();
        return false;
    }
    std::filesystem::path output = resolveName(o.txtOutput);
    // The boxes are converted one at a time, so the first bad one shows the message and ends the
    // run before another can add its own.
    const auto bufferValue = valueOf(o.txtBufferVal);
    if (!bufferValue) return false;
    const auto bufferSize = valueOf(o.txtBufferSize);
    if (!bufferSize) return false;
    const auto background = valueOf(o.txtBackground);
    if (!background) return false;

    if (onAccepted) onAccepted();
    const StatusForRun status("Running: Buffer");
    return withMemoryGuard([&] {
        ImageHeader header{};
        BorderedGrid values;
        // Header and cells are first read here, so an unreadable input fails after onAccepted has
        // already run.
        if (!readInputImage(input, header, values, kRingValue, 1.0)) return false;
        // A copy is needed because makeBufferStart overwrites the grid it is given.
        BorderedGrid distance = values;
        makeBufferStart(distance, *background);
        // Cells farther than the buffer size end at 0 whatever their exact
        // distance, so the spread need not carry them.
        const float limit = std::min(*bufferSize, kSpreadCeiling);
        SpreadHooks hooks;
        hooks.pass = [](long long n) {
            host().setStatusCaption("Running: Buffer (Pass: " + std::to_string(n) + ")");
        };
        hooks.progress = [](float fraction) { updateProgress(fraction); };
        settleSpread(distance, nullptr, header.gridRes, limit, hooks, kSpreadSweeps);
        // Removes the pass number that the last call of the pass hook left in the caption.
        host().setStatusCaption("Running: Buffer");
        classifyBuffer(values, distance, *bufferSize, *bufferValue,
                       [](float f) { updateProgress(f); });
        values.release();
        // The grid now holds output classes instead of distances and is given up to the writer, so
        // it must not be used after this call.
        return writeImage({input, header}, std::move(distance), output, 1, header.rows, 1,
                          header.cols, "float");
    });
}

}  // namespace kuv
