/*
 * Reclassifies an image by one of three methods and writes the result. The entries of the chosen
 * method are first parsed into numbers or rules, so the guarded part after onAccepted works from
 * checked values. There the image is read with a ring of extra cells, stripped of it, changed in
 * place by the chosen method and written with the input's header as template.
 */
#include "analysis/run_reclass.h"

#include <cmath>
#include <filesystem>
#include <optional>
#include <vector>

#include "analysis/reclass_methods.h"
#include "analysis/transforms_run_support.h"
#include "host/host.h"
#include "raster/box_numbers.h"
#include "raster/file_tests.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/number_text.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

namespace {

constexpr const char* kNoSizeOrStart = "Invalid class size or starting value.";
constexpr const char* kBadClassSize = "Invalid Class Size.";
constexpr const char* kBadStart = "Invalid starting value.";
constexpr const char* kBadClassCount = "Invalid number of classes.";

}  // namespace

bool runReclass(ReclassOptions& o, const std::function<void()>& onAccepted) {
    Host& h = host();
    const std::filesystem::path input = resolveName(o.demName);
    if (!fileExists(input)) return refuse(kTitleError, kImageFileMissing);

    // Only the chosen method's numbers are filled in; the others stay 0 and are not used by the
    // switch below.
    float start = 0.0f, size = 0.0f, classes = 0.0f;
    if (o.method == ReclassMethod::AutoDefine) {
        if (o.classSizeText.empty() || o.startingValueText.empty())
            return refuse(kTitleError, kNoSizeOrStart);
        const std::optional<float> s = singleFromText(o.classSizeText);
        // A class size of 0 or less would never end the class search.
        if (!s || !(*s > 0.0f)) return refuse(kTitleError, kBadClassSize);
        // Unlike the class size, the starting value has no lower limit here; it only has to be a
        // number.
        const std::optional<float> b = singleFromText(o.startingValueText);
        if (!b) return refuse(kTitleError, kBadStart);
        size = *s;
        start = *b;
    } else if (o.method == ReclassMethod::NumberOfClasses) {
        const std::optional<float> n = singleFromText(trimmed(o.numClassesText));
        // Written as !(n > 0) rather than n <= 0 so that NaN is refused too, since any comparison
        // with NaN is false.
        if (!n || !(*n > 0.0f)) return refuse(kTitleError, kBadClassCount);
        classes = *n;
    }
    if (trimmed(o.outputName).empty()) return refuse(kTitleErrorLowerHas, kNoImageOrOutputName);

    // The rules come from the box's text itself.
    std::vector<ReclassRule> rules;
    // Parsing happens before onAccepted, so an unreadable line is refused with its number and text
    // before any cell is read.
    if (o.method == ReclassMethod::UserDefined) {
        BadRuleLine bad;
        if (!parseReclassRules(o.rulesText, rules, bad))
            return refuse(kTitleError, "Line " + std::to_string(bad.number) +
                                           " of the reclass rules cannot be read: " + bad.text);
    }
    ImageHeader header;
    if (!readInputHeader(input, header)) return false;
    std::filesystem::path output = resolveName(o.outputName);

    if (onAccepted) onAccepted();
    // Lives outside the guarded lambda, so it ends after every return from it, including the
    // refusal of stalled bounds.
    StatusForRun status;
    return withMemoryGuard([&] {
        if (o.method == ReclassMethod::UserDefined) {
            h.setStatus("Running: Reclass (pre-processing)");
            h.processEvents();
        }
        h.setStatus("Running: Reclass");
        h.processEvents();
        BorderedGrid bordered;
        if (!readCheckedInputImage(input, header, bordered, kRingValue, 1.0)) return false;
        // bordered is given up by the move and must not be read again; the later steps use grid.
        BorderedGrid grid = withoutRing(std::move(bordered));

        const auto progress = hostRowProgress();
        switch (o.method) {
            case ReclassMethod::UserDefined:
                reclassUserDefined(grid, rules, progress);
                break;
            case ReclassMethod::AutoDefine: {
                StalledBounds stalled;
                // Single precision has gaps between large numbers: 16777216 + 1 gives 16777216
                // again, so a class size of 1 no longer moves a bound there. A false result
                // returns before the write, so no output is made.
                if (!reclassAutoDefine(grid, start, size, &stalled, progress))
                    return refuse(kTitleError, "The class bounds stop growing at " +
                                                   formatSingle(stalled.bound) +
                                                   ", below the image's value " +
                                                   formatSingle(stalled.value) +
                                                   "; choose a larger class size.");
                break;
            }
            case ReclassMethod::NumberOfClasses:
                // The range to divide is the header's minimum and maximum; no scan of the cells is
                // made here.
                reclassNumberOfClasses(grid, header.min, header.max, classes, progress);
                break;
        }

        h.setStatus("Running: Reclass (writing file)");
        h.processEvents();
        // Rows and columns are counted from 1, so an image of 100 rows and 80 columns is written
        // as 1 to 100 and 1 to 80.
        return writeImageWhole({input, header}, grid, output, 1, header.rows, 1, header.cols);
    });
}

}  // namespace kuv
