#include "analysis/run_crosstab.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <vector>

#include "analysis/cross_tab_code.h"
#include "analysis/cross_tab_statistics.h"
#include "analysis/cross_tabulation.h"
#include "analysis/image_row_reader.h"
#include "host/host.h"
#include "raster/atomic_file.h"
#include "raster/box_numbers.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/image_pair_writer.h"
#include "raster/number_text.h"
#include "raster/run_outputs.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMaskMissing = "Mask image does not exist.";
constexpr const char* kNoTextFileName = "It is necessary to enter an output text file name.";
constexpr const char* kUnclassified =
    "The images hold cells that are not numbers, are infinite or are too large to be a class; "
    "mask them out to cross-tabulate the other cells.";
constexpr const char* kCodesDoNotFit =
    "The class pairs of these images cannot be coded in an image; leave the output image name "
    "blank to write the tables only.";
// Without a mask no cell is left out; the value is the one the image's
// cells get when they are not counted, which then never happens.
constexpr float kNoMaskBackground = -999.0f;

bool refuseNoIcon(const char* text) {
    host().message(MessageIcon::None, kTitleError, text);
    return false;
}

// The rows of the images, read in step from their data files, one row of
// each in memory. A file that cannot be opened or read has shown "File not
// read.".
class RowStreams {
  public:
    RowStreams(const std::vector<fs::path>& headers, int rows, int cols)
        : files_(headers.size()),
          rows_(headers.size(), nullptr),
          cols_(static_cast<std::size_t>(cols)) {
        for (std::size_t k = 0; k < headers.size() && open_; ++k)
            open_ = files_[k].open(headers[k], rows, cols);
    }
    bool open() const { return open_; }
    // Reads the next row of every image; false on a failed read.
    bool next() {
        for (std::size_t k = 0; k < files_.size(); ++k)
            if (!(rows_[k] = files_[k].next())) return false;
        return true;
    }
    const float* row(std::size_t image) const {
        return image < rows_.size() ? rows_[image] : nullptr;
    }
    std::size_t cols() const { return cols_; }

  private:
    std::vector<ImageRows> files_;
    std::vector<const float*> rows_;
    std::size_t cols_;
    bool open_ = true;
};

// Widens [low, high] by the finite values of `row`: eight lanes, so that
// the comparisons do not wait on one another.
void finiteRange(const std::vector<float>& row, float& low, float& high) {
    constexpr std::size_t kLanes = 8;
    float lo[kLanes], hi[kLanes];
    std::fill(lo, lo + kLanes, low);
    std::fill(hi, hi + kLanes, high);
    std::size_t c = 0;
    for (; c + kLanes <= row.size(); c += kLanes)
        for (std::size_t k = 0; k < kLanes; ++k) {
            const float v = row[c + k];
            const bool finite = v - v == 0.0f;
            lo[k] = finite & (v < lo[k]) ? v : lo[k];
            hi[k] = finite & (v > hi[k]) ? v : hi[k];
        }
    for (; c < row.size(); ++c) {
        const float v = row[c];
        const bool finite = v - v == 0.0f;
        lo[0] = finite & (v < lo[0]) ? v : lo[0];
        hi[0] = finite & (v > hi[0]) ? v : hi[0];
    }
    low = *std::min_element(lo, lo + kLanes);
    high = *std::max_element(hi, hi + kLanes);
}

void showRowProgress(int row, int rows) {
    float fraction = static_cast<float>(row) / static_cast<float>(rows);
    updateProgress(fraction);
}

}  // namespace

bool runCrossTabulation(CrossTabOptions& o, const std::function<void()>& onAccepted) {
    if (trimmed(o.firstName).empty() || trimmed(o.secondName).empty())
        return refuse(kTitleErrorLowerHas, kNoDemOrOutputName);
    const bool wantImage = !trimmed(o.outputName).empty();
    const bool wantText = o.tables || o.statistics;
    fs::path textPath;
    if (wantText) {
        if (trimmed(o.textFileName).empty()) return refuse(kTitleErrorLowerHas, kNoTextFileName);
        textPath = resolveName(o.textFileName, ".txt");
    }
    const fs::path first = resolveName(o.firstName);
    if (!fileExists(first)) return refuse(kTitleError, kImageMissing);
    const fs::path second = resolveName(o.secondName);
    if (!fileExists(second)) return refuse(kTitleError, kImageMissing);
    ImageHeader a, b;
    if (!readInputHeader(first, a)) return false;
    if (!readInputHeader(second, b)) return false;
    if (a.cols != b.cols || a.rows != b.rows) return refuseNoIcon(kImagesDiffer);
    std::vector<fs::path> inputs{first, second};
    const bool masked = !trimmed(o.maskName).empty();
    float background = kNoMaskBackground;
    if (masked) {
        const fs::path mask = resolveName(o.maskName);
        if (!fileExists(mask)) return refuse(kTitleError, kMaskMissing);
        // A blank box means 0; a box that holds other text than a number is
        // refused rather than taken as 0.
        background = 0.0f;
        if (!trimmed(o.backgroundText).empty()) {
            const std::optional<float> value = singleFromText(o.backgroundText);
            if (!value) return refuse(kTitleError, kInvalidBackground);
            background = *value;
        }
        ImageHeader m;
        if (!readInputHeader(mask, m)) return false;
        if (m.cols != a.cols || m.rows != a.rows) return refuseNoIcon(kImagesDiffer);
        inputs.push_back(mask);
    }
    fs::path output;
    if (wantImage) output = resolveName(o.outputName);
    // Every output can be written before the first is: a run that cannot
    // write its text file leaves no image behind.
    if (wantImage && !RunOutputs::checkImage(output)) return false;
    if (wantText && !RunOutputs::checkFile(textPath)) return false;

    if (onAccepted) onAccepted();
    StatusForRun status("Running: Cross Tabulation");
    RunOutputs outputs;
    return withMemoryGuard([&] {
        const std::size_t maskImage = masked ? 2 : inputs.size();
        // First pass: the classes' range among the counted cells.
        CrossTabRanges ranges;
        {
            RowStreams in(inputs, a.rows, a.cols);
            if (!in.open()) return false;
            for (int r = 1; r <= a.rows; ++r) {
                if (!in.next()) return false;
                ranges.addRow(in.row(0), in.row(1), in.row(maskImage), background, in.cols());
                showRowProgress(r, a.rows);
            }
        }
        if (ranges.unclassified > 0) return refuse(kTitleError, kUnclassified);
        int digits = 1;
        if (wantImage && ranges.any()) {
            const std::int64_t largestFirst = std::max(-ranges.min1, ranges.max1);
            if (ranges.min2 < 0 ||
                !crossTabCodesFit(std::max<std::int64_t>(largestFirst, 0), ranges.max2))
                return refuse(kTitleError, kCodesDoNotFit);
            digits = crossTabCodeDigits(ranges.max2);
        }

        // Second pass: counting, and the pair-code image row by row.
        CrossTable table(ranges);
        bool readOk = true;
        auto countRows = [&](std::ostream* image, float* low, float* high) {
            RowStreams in(inputs, a.rows, a.cols);
            if (!in.open()) {
                readOk = false;
                return;
            }
            std::vector<float> codes(wantImage ? in.cols() : 0);
            for (int r = 1; r <= a.rows; ++r) {
                if (!in.next()) {
                    readOk = false;
                    return;
                }
                table.addRow(in.row(0), in.row(1), in.row(maskImage), background, in.cols());
                if (image) {
                    crossTabCodeRow(in.row(0), in.row(1), in.row(maskImage), background, digits,
                                    codes.data(), codes.size());
                    finiteRange(codes, *low, *high);
                    image->write(reinterpret_cast<const char*>(codes.data()),
                                 static_cast<std::streamsize>(codes.size() * sizeof(float)));
                }
                showRowProgress(r, a.rows);
            }
        };
        if (wantImage) {
            checkOutputName(output, kImageNameCharacters);
            detail::ensureHeaderExtension(output);
            const auto lines = detail::templateLines(first);
            if (!lines) {
                detail::reportTemplateFailure(first, output);
                return false;
            }
            float low = std::numeric_limits<float>::infinity();
            float high = -std::numeric_limits<float>::infinity();
            outputs.image(output);
            const bool written = detail::writeImagePair(
                output,
                [&](std::ostream& out) {
                    countRows(&out, &low, &high);
                    // A failed read must not leave a partial image in place.
                    if (!readOk) out.setstate(std::ios::badbit);
                },
                [&] {
                    if (low > high) {
                        low = 9999999.0f;
                        high = -9999999.0f;
                    }
                    return detail::headerText("     ", formatHeaderSingle(low),
                                              formatHeaderSingle(high), *lines, "float");
                });
            if (!readOk) return false;  // reported by the rows
            if (!written) {
                detail::reportWriteFailure(output);
                return false;
            }
        } else {
            countRows(nullptr, nullptr, nullptr);
            if (!readOk) return false;  // reported by the rows
        }
        table.finish();
        // Cells the first pass did not see: the files changed between the passes.
        if (table.skipped() > 0) return showFileNotRead();

        if (!wantText) {
            outputs.keep();
            return true;
        }
        outputs.file(textPath);
        AtomicFile text(textPath);
        if (text.good()) {
            const CrossTabRowDone progress = [](std::size_t done, std::size_t rows) {
                showRowProgress(static_cast<int>(done), static_cast<int>(rows));
            };
            if (o.tables)
                writeCrossTabTables(text.stream(), table, o.firstName, o.secondName, o.maskName,
                                    progress);
            if (o.statistics) writeCrossTabStatistics(text.stream(), table, progress);
        }
        if (!text.commit()) return refuse(kTitleError, fileNotWrittenText(textPath));
        outputs.keep();
        return true;
    });
}

}  // namespace kuv
