#pragma once
// Contrast Stretch: the shared procedure contrastStretch (also called by the
// calculator's STRETCH statement) and the run procedure of its dialog.

#include <filesystem>
#include <functional>
#include <string>

namespace kuv {

// Rescales `inputHeader`'s image into minValue..maxValue by `method`
// ("linear", "linear saturation" or "histo", compared exactly) and writes it
// as `outputHeader` (the input's header lines 3 to 8, data type "float"),
// handed back as the writer corrected it. The maximum comes before the
// minimum. saturationPercent and includeZeros are read by "linear
// saturation" only. Shows "Running: Contrast Stretch", progress per column,
// then "Writing File", and clears the status once written. Returns false
// with nothing written (and the status left for the caller) for an unknown
// method, a failed read, a NaN or infinite cell (after the message that
// the cells are not all finite, refuseNonFiniteValues), a header whose
// minimum equals its maximum (after the message that the image has no
// spread of values), a saturation outside [0, 50), cells outside the
// header range (saturation, histo), equal cut bins, or histo bounds that
// are not whole, not rising or more than 16,777,216 levels apart. The
// dialog and the calculator give the two messages as the reason;
// `reasonGiven`, when given, is set with either, so that the statement
// gives that reason alone.
bool contrastStretch(const std::filesystem::path& inputHeader, std::filesystem::path& outputHeader,
                     const std::string& method, float maxValue, float minValue,
                     float saturationPercent, bool includeZeros, bool* reasonGiven = nullptr);

enum class StretchOption { Linear, LinearSaturation, Histogram };

// What the Contrast Stretch dialog's controls hold, as typed.
struct StretchOptions {
    std::string txtRed;     // input image
    std::string txtOutput;  // output image
    StretchOption method = StretchOption::LinearSaturation;
    std::string txtMin = "0";
    std::string txtMax = "255";
    std::string txtSaturation = "1";
    bool chkZero = false;  // "Ignore zero values in stretch"
    // Set by the run: the input image was not found, so the dialog puts the
    // focus into its input box.
    bool inputMissing = false;
};

// Checks the entries in the dialog's order ("Input image missing.", "Output
// image name not specified.", "File does not exist.", "Min or Max value not
// specified.", "Inappropriate Min or Max value.", "Min value must be less
// than Max value.", the histo bounds, the saturation value), calls
// `onAccepted`, then contrastStretch; its failure gives "An error has
// occurred" (no icon, titled "KUV"). The status is clear afterwards. True
// once the output was written.
bool runStretch(StretchOptions& options, const std::function<void()>& onAccepted = {});

}  // namespace kuv
