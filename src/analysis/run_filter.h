#pragma once
// The moving-window filters: the filter engine the dialog and the
// calculator's FILTER statement call, and the Filter dialog's run procedure.

#include <filesystem>
#include <functional>
#include <string>

namespace kuv {

inline constexpr const char* kWindowSizeNoNumber = "The window size must be a number.";
inline constexpr const char* kGaussianTooSmall =
    "The Gaussian filter needs a window size of 3 or more.";

// The largest window size for an image of rows × cols cells:
// min(2 × max(rows, cols) + 1, 46340).
int maxFilterSize(int rows, int cols);
// "The window size must be from 1 to n cells for this image."
std::string windowSizeRange(int bound);

// Filters the image at `inputHeader` with the kernel `filterType` names
// ("mean", "Mean", "MEAN", "nonzero fraction", ..., "gaussian"; matched
// exactly), a window of `filterSize` cells along a side, square for
// "square", "Square" or "SQUARE" and circular for any other `filterShape`,
// and writes the result (whole-array mode, the input's header lines) to
// `outputHeader`, handed back as written. Status "Running: Filter",
// cleared on return. Returns false after a message when the input is
// missing or unreadable, the size is out of range, the keyword is not
// recognised or the output cannot be written; nothing is written then.
bool filterImage(const std::filesystem::path& inputHeader, std::filesystem::path& outputHeader,
                 const std::string& filterType, int filterSize, const std::string& filterShape);

enum class FilterKind {
    Mean,
    NonZeroFraction,
    Minimum,
    Maximum,
    HighPass,
    Modal,
    Median,
    Diversity,
    Percentile,
    Gaussian
};
// The keyword the dialog passes for a kind ("mean", "nonzero fraction",
// "minimum", "maximum", "high pass", "modal", "median", "diversity",
// "percentile", "gaussian").
const char* filterKeyword(FilterKind kind);

// What the Filter dialog's controls hold.
struct FilterOptions {
    std::string txtDEM;
    std::string txtOutput;
    std::string cboWindowSize = "3";
    bool square = true;  // the square picture chosen
    FilterKind kind = FilterKind::Mean;
};

// The size (a number, rounded half to even), the names, the input and the
// size range, then `onAccepted` and filterImage; a false filter is
// followed by "The filter failed to operate as expected.". Returns whether
// the output was written.
bool runFilter(FilterOptions& options, const std::function<void()>& onAccepted = {});

}  // namespace kuv
