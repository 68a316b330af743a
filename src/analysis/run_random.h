#pragma once
// Generate Random Field: the shared procedure generateRandomField (also
// called by the calculator's RANDOM statement) and the run procedure of its
// dialog.

#include <filesystem>
#include <functional>
#include <string>

namespace kuv {

// The refusals of values whose field would leave single precision (every
// cell infinite or NaN), for a uniform and a normal field.
inline constexpr const char* kRandomRangeTooWide =
    "The range from the Min to the Max Value is wider than single precision can hold.";
inline constexpr const char* kRandomSpreadTooWide =
    "The values 4 standard deviations from the mean lie beyond single precision.";

// Writes a field of random values on the grid of `baseHeader` (only the
// header is read; it is the template of the output's header lines 3 to 8)
// as `outputHeader`, handed back as the writer corrected it.
// `distribution` "uniform": between value1 and value2; "normal": mean
// value1, standard deviation value2, drawn through the 500-row table. An
// `autocorrelation` above 5 or below -5 then swaps values pairwise towards
// positive or negative spatial autocorrelation; a pass limit that ends
// short of the target writes the field and warns, as does a field too
// small to swap. Every draw is host().rnd()'s. Shows "Running: generate a
// random field" (with "(pre-processing)" and "(writing file)"), "Enhancing
// spatial autocorrelation", progress, and clears the status once written.
// False, with nothing written, for an unknown distribution word, values
// that would leave single precision (a uniform range whose width is no
// finite single, a normal table reaching beyond it; refused with a
// message), a normal standard deviation of 0 or a header that cannot be
// read.
bool generateRandomField(const std::filesystem::path& baseHeader,
                         std::filesystem::path& outputHeader, const std::string& distribution,
                         float value1, float value2, double autocorrelation);

// What the random field dialog's controls hold, as typed.
struct RandomOptions {
    std::string txtDEM;      // base image
    std::string txtOutput;   // output image
    bool optNormal = false;  // else uniform
    std::string txtMinValue = "0";
    std::string txtMaxValue = "1";
    int slider = 0;  // -100..100
};

// "Min or Max Value Not Specified.", "Inappropriate Min or Max Value.", the
// refusal of values that would leave single precision, "Output image name
// not specified.", "Image file does not exist.", then
// `onAccepted` and generateRandomField; its failure gives "Random field
// generation failed" (no icon). The status is clear afterwards.
bool runRandom(RandomOptions& options, const std::function<void()>& onAccepted = {});

}  // namespace kuv
