#pragma once
// The run procedure of Compare Statistical Distributions: two images, each
// restricted to the cells where its own mask holds a mask value, become two
// samples whose statistics and tests go to a new report window.

#include <functional>
#include <optional>
#include <string>

#include "analysis/distribution_sample.h"
#include "analysis/distribution_tests.h"
#include "host/host.h"

namespace kuv {

// What the dialog's controls hold, as typed.
struct DistributionOptions {
    std::string firstName;
    bool firstUsesMask = true;
    std::string firstMaskName;
    std::string firstMaskValueText = "1";
    std::string secondName;
    bool secondUsesMask = true;
    std::string secondMaskName;
    std::string secondMaskValueText = "1";
    bool ksTest = true;
    bool mwTest = true;
};

// The report window of the comparison: 750 twips taller and 2500 twips
// narrower than a report window's standard size.
inline constexpr ReportSize kComparisonReportSize{kReportWindowWidthTwips - 2500,
                                                  kReportWindowHeightTwips + 750};

// The report: the title, the names as typed (the mask lines only for masks
// in use), the statistics of both samples side by side, the blocks of the
// tests that ran, and a closing rule without a line end.
std::string comparisonReportText(const DistributionOptions& options, float firstMaskValue,
                                 float secondMaskValue, const SampleStatistics& first,
                                 const SampleStatistics& second, const std::optional<KsResult>& ks,
                                 const std::optional<MwResult>& mw);

// Checks the entries ("Image not specified.", "Mask1 not specified.",
// "Mask2 not specified.", "Mask value not specified.", "Invalid mask
// value." for either box whatever its mask option, "No test has been
// selected.", all titled "An Error has Occurred"; "Image1 does not exist.",
// "Image2 does not exist.", "Mask1 does not exist.", "Mask2 does not
// exist.", titled "An Error Has Occurred"), reads the headers and refuses a
// mask whose size differs from its image's ("Mask and image have different
// dimensions."), all before `onAccepted`. Then, under "Running: Compare
// distributions", it reads each image row by row into its sample, refuses an
// empty sample, sorts, computes the statistics and the chosen tests and
// shows the report in a new report window (kComparisonReportSize). Writes
// no file. True when the report was shown.
bool runDistributionComparison(DistributionOptions& options,
                               const std::function<void()>& onAccepted = {});

}  // namespace kuv
