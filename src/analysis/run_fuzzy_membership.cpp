/*
 * Grades the cells of an image by fuzzy membership and writes the grades as a new image.
 * runFuzzyMembership reads only the boundary boxes its model needs, checks them and the input's
 * header, and then calls onAccepted. After that one grid is read, graded in place and written.
 */
#include "analysis/run_fuzzy_membership.h"

#include <cmath>
#include <filesystem>
#include <optional>

#include "analysis/transforms_run_support.h"
#include "raster/box_numbers.h"
#include "raster/file_tests.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/message_texts.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

namespace {

constexpr const char* kBadBoundary = "Invalid boundary condition.";

// A boundary box's value as a finite single; no value for a blank box, one
// that is no number, "nan", "inf" or a number beyond single precision.
std::optional<float> boundaryValue(const std::string& text) {
    return singleFromText(text);
}

}  // namespace

bool runFuzzyMembership(FuzzyMembershipOptions& o, const std::function<void()>& onAccepted) {
    if (trimmed(o.inputName).empty() || trimmed(o.outputName).empty())
        return refuse(kTitleErrorLowerHas, kNoInputOrOutputName);
    const std::filesystem::path input = resolveName(o.inputName);
    if (!fileExists(input)) {
        showDemMissing();
        return false;
    }

    // The side a model does not use keeps these zeros, which are still passed to fuzzyMembership
    // along with the model.
    float b1 = 0.0f, d1 = 0.0f, b2 = 0.0f, d2 = 0.0f;
    // Under the upper model the lower boxes are not looked at, so text left in them cannot stop
    // the run.
    if (o.model != FuzzyModel::Upper) {
        const std::optional<float> b = boundaryValue(o.b1Text), d = boundaryValue(o.d1Text);
        if (!b || !d) return refuse(kTitleError, kBadBoundary);
        b1 = *b;
        // Only the size of the width counts: "-5" is taken as 5. The boundary value itself keeps
        // its sign.
        d1 = std::fabs(*d);
    }
    if (o.model != FuzzyModel::Lower) {
        const std::optional<float> b = boundaryValue(o.b2Text), d = boundaryValue(o.d2Text);
        if (!b || !d) return refuse(kTitleError, kBadBoundary);
        b2 = *b;
        d2 = std::fabs(*d);
    }
    // Compares the boundaries alone, without their widths. Equal values pass: 3 and 3 go on, 4 and
    // 3 are refused.
    if (o.model == FuzzyModel::Both && b1 > b2)
        return refuse(kTitleError, "Lower boundary value must be less than upper boundary value.");
    ImageHeader header;
    // Read before onAccepted so that an unreadable header is refused first. The same header is
    // handed to the checked read below.
    if (!readInputHeader(input, header)) return false;
    std::filesystem::path output = resolveName(o.outputName);

    if (onAccepted) onAccepted();
    StatusForRun status("Running: Fuzzy Membership");
    return withMemoryGuard([&] {
        BorderedGrid grid;
        if (!readCheckedInputImage(input, header, grid, kRingValue, 1.0)) return false;
        // Overwrites the stored values with their grades, so the original cells are gone after
        // this call.
        fuzzyMembership(grid, o.model, b1, d1, b2, d2, o.percentages, hostRowProgress());
        // The grid is given up to the writer and must not be used afterwards.
        return writeImage({input, header}, std::move(grid), output, 1, header.rows, 1, header.cols);
    });
}

}  // namespace kuv
