/*
 * Correlates two images of equal size and shows the result as a report. The images are never
 * loaded whole: matching blocks of rows are read from both and added to running sums, from which
 * the result is taken at the end. Both readers must advance in step, since cells are paired by
 * their position in the buffers. Names, files, sizes and background texts are all settled before
 * onAccepted runs.
 */
#include "analysis/run_correlation.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "analysis/image_correlation.h"
#include "analysis/image_row_reader.h"
#include "host/host.h"
#include "raster/box_numbers.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_names.h"
#include "raster/number_text.h"
#include "raster/tool_input.h"

namespace kuv {

namespace {

constexpr const char* kDataMissing = kImageFileMissing;

// A background box: blank means none; text that is no finite single is
// refused.
bool backgroundFrom(const std::string& text, std::optional<float>& value) {
    // Emptied first, so a blank box means no background whatever the caller's variable held.
    value.reset();
    if (trimmed(text).empty()) return true;
    value = singleFromText(text);
    if (!value) return refuse(kTitleError, kInvalidBackground);
    return true;
}

}  // namespace

bool runCorrelation(CorrelationOptions& o, const std::function<void()>& onAccepted) {
    if (trimmed(o.firstName).empty() || trimmed(o.secondName).empty())
        return refuse(kTitleErrorLowerHas, kNoDemOrOutputName);
    const std::filesystem::path first = resolveName(o.firstName);
    if (!fileExists(first)) return refuse(kTitleError, kImageMissing);
    const std::filesystem::path second = resolveName(o.secondName);
    if (!fileExists(second)) return refuse(kTitleError, kImageMissing);
    ImageHeader a{}, b{};
    if (!readInputHeader(first, a)) return false;
    if (!fileExists(dataPathOf(first))) return refuse(kTitleError, kDataMissing);
    if (!readInputHeader(second, b)) return false;
    if (a.cols != b.cols || a.rows != b.rows) {
        host().message(MessageIcon::None, kTitleError, kImagesDiffer);
        return false;
    }
    if (!fileExists(dataPathOf(second))) return refuse(kTitleError, kDataMissing);
    std::optional<float> background1, background2;
    // The second box is looked at only if the first is accepted, so at most one of them brings up
    // a message.
    if (!backgroundFrom(o.firstBackgroundText, background1) ||
        !backgroundFrom(o.secondBackgroundText, background2))
        return false;

    if (onAccepted) onAccepted();
    // Kept outside the block below so that the report can be shown once the status object has
    // gone.
    CorrelationResult result;
    {
        const StatusForRun status("Running: Image Correlation");
        // Both images a block of rows at a time, once.
        const bool computed = withMemoryGuard([&] {
            ImageRows one, two;
            // The second image is opened with the first one's dimensions, which the size check
            // above has shown to be equal.
            if (!one.open(first, a.rows, a.cols) || !two.open(second, a.rows, a.cols)) return false;
            const int block = CorrelationSums::blockRows(a.cols);
            // Widened before multiplying, so the product is not formed in int.
            const std::size_t cells = static_cast<std::size_t>(block) * a.cols;
            std::vector<float> xs(cells), ys(cells);
            CorrelationSums sums(background1, background2);
            for (int r = 1; r <= a.rows; r += block) {
                // The last block may be shorter: with 250 rows and blocks of 100, r takes the
                // values 1, 101 and 201, and k is 100, 100 and 50.
                const int k = std::min(block, a.rows - r + 1);
                // Both reads take the same k; a different count would pair cells from different
                // rows in every later block.
                if (!one.next(xs.data(), k) || !two.next(ys.data(), k)) return false;
                sums.addBlock(xs.data(), a.cols, ys.data(), a.cols, k, a.cols);
                // A block's rows are reported together once it has been added, so progress moves
                // in bursts and reaches 1 at the last row.
                for (int i = r; i < r + k; ++i)
                    host().progress(static_cast<float>(i) / static_cast<float>(a.rows));
            }
            result = sums.result();
            return true;
        });
        if (!computed) return false;
        // Separate from a failed read, which has already returned: here the sums were completed
        // but give no defined correlation.
        if (!result.defined)
            return refuse(kTitleError, "Images must not contain binary or categorical classes.");
    }
    host().showReport("", correlationReport(result, o.firstName, o.secondName));
    return true;
}

}  // namespace kuv
