/*
 * Runs a moving-window filter over an image and writes the result as a new image. runFilter checks
 * the dialog's typed values, turns the chosen kind into a keyword and calls filterImage, which
 * finds the kernel for that keyword in a table and applies it. filterImage can also be called
 * directly with a keyword, so it makes the file and size checks itself. A FilterStatus object held
 * for the whole of filterImage clears the status on each way out.
 */
#include "analysis/run_filter.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "analysis/filter_kernels.h"
#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/number_text.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

namespace {

// The status caption is set without showing the label, and cleared
// however the run ends.
class FilterStatus {
  public:
    FilterStatus() { host().setStatusCaption("Running: Filter"); }
    ~FilterStatus() { host().clearStatus(); }
    // A copy would clear the status when it was destroyed, while the run was still going on.
    FilterStatus(const FilterStatus&) = delete;
    FilterStatus& operator=(const FilterStatus&) = delete;
};

using Kernel = BorderedGrid (*)(const BorderedGrid&, const FilterWindow&, const FilterProgress&);

// Ties one filter function to the spellings that select it.
struct KernelRow {
    Kernel kernel;
    std::vector<std::string> texts;
};

const std::vector<KernelRow>& kernels() {
    // Built on the first call and kept until the program ends, so the reference handed out stays
    // valid. Each keyword that filterKeyword returns has to appear here, or the dialog's choice
    // would not be recognised.
    static const std::vector<KernelRow> rows = {
        {meanFilter, {"mean", "Mean", "MEAN"}},
        {numZeroValues,
         {"nonzero fraction", "Nonzero Fraction", "NONZERO FRACTION", "non zero fraction"}},
        {minFilter, {"minimum", "Minimum", "MINIMUM"}},
        {maxFilter, {"maximum", "Maximum", "MAXIMUM"}},
        {highPass, {"highpass", "Highpass", "HIGHPASS", "high pass"}},
        {modeFilter, {"modal", "Modal", "MODAL"}},
        {medianFilter, {"median", "Median", "MEDIAN"}},
        {diversityFilter, {"diversity", "Diversity", "DIVERSITY"}},
        {percentileFilter, {"percentile", "Percentile", "PERCENTILE"}},
        {gaussianWindowFilter, {"gaussian", "Gaussian", "GAUSSIAN"}},
    };
    return rows;
}

Kernel kernelFor(const std::string& type) {
    // The comparison is exact, so "Mean" is found but "mEAN" is not. A text found in no row gives
    // a null kernel, which filterImage reports.
    for (const KernelRow& row : kernels())
        if (std::find(row.texts.begin(), row.texts.end(), type) != row.texts.end())
            return row.kernel;
    return nullptr;
}

// The size checks both the dialog and the engine make; false after the message.
bool sizeFits(int size, int rows, int cols, bool gaussian) {
    const int bound = maxFilterSize(rows, cols);
    if (size < 1 || size > bound) return refuse(kTitleError, windowSizeRange(bound));
    // A window can be within the bound and still have a half width of 0, which the Gaussian kernel
    // cannot use; the other kernels accept it.
    if (gaussian && filterHalfWidth(size) == 0) return refuse(kTitleError, kGaussianTooSmall);
    return true;
}

// Any other text, a misspelt "square" included, selects the circular window without a message.
bool isSquare(const std::string& shape) {
    return shape == "square" || shape == "Square" || shape == "SQUARE";
}

}  // namespace

int maxFilterSize(int rows, int cols) {
    // A window of 2n + 1 cells reaches n cells to each side, enough to span the longer side from
    // any cell. A 100 by 250 image gives 501. The product is formed in 64 bits so that it cannot
    // overflow before the cap: 30000 rows give 60001, which is cut to 46340.
    const long long bound = 2LL * std::max(rows, cols) + 1;
    return static_cast<int>(std::min<long long>(bound, 46340));
}

std::string windowSizeRange(int bound) {
    return "The window size must be from 1 to " + std::to_string(bound) + " cells for this image.";
}

const char* filterKeyword(FilterKind kind) {
    switch (kind) {
        case FilterKind::Mean:
            return "mean";
        case FilterKind::NonZeroFraction:
            return "nonzero fraction";
        case FilterKind::Minimum:
            return "minimum";
        case FilterKind::Maximum:
            return "maximum";
        case FilterKind::HighPass:
            return "high pass";
        case FilterKind::Modal:
            return "modal";
        case FilterKind::Median:
            return "median";
        case FilterKind::Diversity:
            return "diversity";
        case FilterKind::Percentile:
            return "percentile";
        case FilterKind::Gaussian:
            break;
    }
    return "gaussian";
}

bool filterImage(const std::filesystem::path& inputHeader, std::filesystem::path& outputHeader,
                 const std::string& filterType, int filterSize, const std::string& filterShape) {
    // Has to be a named object: a temporary would be destroyed, and the status cleared, at the end
    // of this statement.
    const FilterStatus status;
    if (!fileExists(inputHeader)) return refuse(kTitleError, "Input file does not exist.");
    ImageHeader header{};
    if (!readInputHeader(inputHeader, header)) return false;
    const Kernel kernel = kernelFor(filterType);
    // The kernel may be null here. It then differs from gaussianWindowFilter and only the range is
    // tested, so a wrong size is reported before an unknown keyword.
    if (!sizeFits(filterSize, header.rows, header.cols, kernel == gaussianWindowFilter))
        return false;
    return withMemoryGuard([&] {
        BorderedGrid input;
        if (!readCheckedInputImage(inputHeader, header, input, kRingValue, 1.0)) return false;
        const FilterWindow window = makeFilterWindow(filterSize, isSquare(filterShape));
        host().setStatus("Running: Filter");
        // An unknown keyword is reported only at this point, after the image has been read, but
        // before anything is written.
        if (!kernel) {
            host().message(MessageIcon::None, kTitleError,
                           "Filter type not recognized. Please check syntax.");
            return false;
        }
        // The kernel writes to a grid of its own, since each cell's window has to see its
        // neighbours' unfiltered values.
        const BorderedGrid out = kernel(input, window, [](float f) { updateProgress(f); });
        // Nothing below needs the input, so its memory is given back before the write.
        input.release();
        return writeImageWhole({inputHeader, header}, out, outputHeader, 1, header.rows, 1,
                               header.cols, "float");
    });
}

bool runFilter(FilterOptions& o, const std::function<void()>& onAccepted) {
    const std::optional<double> typed = parseNumber(o.cboWindowSize);
    // Converting a double beyond the int range is undefined, so the limit is tested before the
    // cast below. It also turns away infinities and NaN.
    if (!typed || !std::isfinite(*typed) || std::fabs(*typed) > 2147483647.0)
        return refuse(kTitleError, kWindowSizeNoNumber);
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const int size = static_cast<int>(roundHalfEven(*typed));
    const char* shape = o.square ? "square" : "circular";
    if (trimmed(o.txtDEM).empty() || trimmed(o.txtOutput).empty())
        return refuse(kTitleErrorLowerHas, kNoDemOrOutputName);
    const std::filesystem::path input = resolveName(o.txtDEM);
    if (!fileExists(input)) {
        showDemMissing();
        return false;
    }
    // Not const, because filterImage hands the path back as written.
    std::filesystem::path output = resolveName(o.txtOutput);
    ImageHeader header{};
    if (!readInputHeader(input, header)) return false;
    // filterImage repeats this test; here it lets the refusal come before onAccepted.
    if (!sizeFits(size, header.rows, header.cols, o.kind == FilterKind::Gaussian)) return false;

    if (onAccepted) onAccepted();
    const bool written = filterImage(input, output, filterKeyword(o.kind), size, shape);
    if (!written)
        host().message(MessageIcon::None, kTitleError, "The filter failed to operate as expected.");
    return written;
}

}  // namespace kuv
