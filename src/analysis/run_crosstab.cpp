#include "analysis/run_crosstab.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/cross_tab_code.h"
#include "analysis/cross_tab_statistics.h"
#include "analysis/cross_tabulation.h"
#include "analysis/regrid_strips.h"
#include "host/host.h"
#include "raster/atomic_file.h"
#include "raster/box_numbers.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/image_pair_writer.h"
#include "raster/number_text.h"
#include "raster/ring_value.h"
#include "raster/row_blocks.h"
#include "raster/row_strips.h"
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

// The data files of the images, any row of any of them read with pread on
// any thread. A file that cannot be opened has shown "File not read.".
class StripFiles {
  public:
    StripFiles(const std::vector<fs::path>& headers, int rows, int cols)
        : cols_(static_cast<std::size_t>(std::max(cols, 0))) {
        for (const fs::path& header : headers) {
            files_.push_back(detail::openDataFile(dataPathOf(header), rows, cols));
            if (!files_.back()) {
                detail::reportReadFailure();
                open_ = false;
                return;
            }
        }
    }
    bool open() const { return open_; }
    std::size_t images() const { return files_.size(); }
    std::size_t cols() const { return cols_; }
    // Row `row` (0 first) of image `image` into `into` (cols values); false
    // on a failed read (nothing is shown: the calling thread says it).
    bool read(std::size_t image, int row, float* into) const {
        const std::size_t bytes = cols_ * sizeof(float);
        return detail::preadAll(::fileno(files_[image].get()), reinterpret_cast<char*>(into), bytes,
                                static_cast<long long>(row) * static_cast<long long>(bytes));
    }

  private:
    std::vector<detail::FilePtr> files_;
    std::size_t cols_;
    bool open_ = true;
};

// The pair-code image's range over its finite cells is taken a row at a
// time in eight lanes (so that the comparisons do not wait on one another),
// each lane started from the range so far, and then the first smallest and
// largest lane. A row made on another thread keeps its lanes started from
// +inf and -inf (of), and the calling thread takes them into the range in
// row order (into) with the same result.
struct RowLanes {
    static constexpr std::size_t kLanes = 8;
    float lo[kLanes], hi[kLanes];

    void of(const float* row, std::size_t n) {
        // In locals, which the row cannot alias, so that they stay in registers.
        float l[kLanes], h[kLanes];
        std::fill(l, l + kLanes, std::numeric_limits<float>::infinity());
        std::fill(h, h + kLanes, -std::numeric_limits<float>::infinity());
        std::size_t c = 0;
        for (; c + kLanes <= n; c += kLanes)
            for (std::size_t k = 0; k < kLanes; ++k) {
                const float v = row[c + k];
                const bool finite = v - v == 0.0f;
                l[k] = finite & (v < l[k]) ? v : l[k];
                h[k] = finite & (v > h[k]) ? v : h[k];
            }
        for (; c < n; ++c) {
            const float v = row[c];
            const bool finite = v - v == 0.0f;
            l[0] = finite & (v < l[0]) ? v : l[0];
            h[0] = finite & (v > h[0]) ? v : h[0];
        }
        std::copy(l, l + kLanes, lo);
        std::copy(h, h + kLanes, hi);
    }
    // A lane started from `low` ends at its own first smallest value when
    // that is below `low`, at `low` otherwise.
    void into(float& low, float& high) const {
        float l[kLanes], h[kLanes];
        for (std::size_t k = 0; k < kLanes; ++k) {
            l[k] = lo[k] < low ? lo[k] : low;
            h[k] = hi[k] > high ? hi[k] : high;
        }
        low = *std::min_element(l, l + kLanes);
        high = *std::max_element(h, h + kLanes);
    }
};

void showRowProgress(int row, int rows) {
    float fraction = static_cast<float>(row) / static_cast<float>(rows);
    updateProgress(fraction);
}

// The entries of a run once they have passed their checks.
struct Accepted {
    bool wantImage = false, wantText = false, masked = false;
    fs::path textPath, first, output;
    // The two images and the mask, when there is one.
    std::vector<fs::path> inputs;
    ImageHeader header;
    float background = kNoMaskBackground;
};

bool check(const CrossTabOptions& o, Accepted& in) {
    if (trimmed(o.firstName).empty() || trimmed(o.secondName).empty())
        return refuse(kTitleErrorLowerHas, kNoDemOrOutputName);
    in.wantImage = !trimmed(o.outputName).empty();
    in.wantText = o.tables || o.statistics;
    if (in.wantText) {
        if (trimmed(o.textFileName).empty()) return refuse(kTitleErrorLowerHas, kNoTextFileName);
        in.textPath = resolveName(o.textFileName, ".txt");
    }
    in.first = resolveName(o.firstName);
    if (!fileExists(in.first)) return refuse(kTitleError, kImageMissing);
    const fs::path second = resolveName(o.secondName);
    if (!fileExists(second)) return refuse(kTitleError, kImageMissing);
    ImageHeader& a = in.header;
    ImageHeader b;
    if (!readInputHeader(in.first, a)) return false;
    if (!readInputHeader(second, b)) return false;
    if (a.cols != b.cols || a.rows != b.rows) return refuseNoIcon(kImagesDiffer);
    in.inputs = {in.first, second};
    in.masked = !trimmed(o.maskName).empty();
    if (in.masked) {
        const fs::path mask = resolveName(o.maskName);
        if (!fileExists(mask)) return refuse(kTitleError, kMaskMissing);
        // A blank box means 0; a box that holds other text than a number is
        // refused rather than taken as 0.
        in.background = 0.0f;
        if (!trimmed(o.backgroundText).empty()) {
            const std::optional<float> value = singleFromText(o.backgroundText);
            if (!value) return refuse(kTitleError, kInvalidBackground);
            in.background = *value;
        }
        ImageHeader m;
        if (!readInputHeader(mask, m)) return false;
        if (m.cols != a.cols || m.rows != a.rows) return refuseNoIcon(kImagesDiffer);
        in.inputs.push_back(mask);
    }
    if (in.wantImage) in.output = resolveName(o.outputName);
    // Every output can be written before the first is: a run that cannot
    // write its text file leaves no image behind.
    if (in.wantImage && !RunOutputs::checkImage(in.output)) return false;
    if (in.wantText && !RunOutputs::checkFile(in.textPath)) return false;

    return true;
}

// The rows of a strip of rows of cols cells, a quarter of the strips the
// regridding tools write (regridStripRows): the second pass holds two
// such buffers (the dense entries, the codes), or up to four (the images
// and mask for a sparse table, the codes).
int countStripRows(int cols) {
    return std::max(1, regridStripRows(cols) / 4);
}

// First pass: the classes' range among the counted cells, the rows in
// strips over the cores (each row read with pread on its strip's thread,
// its figures kept) and taken in row order on the calling thread, which
// reports them.
bool classRanges(const Accepted& in, std::size_t maskImage, CrossTabRanges& ranges) {
    const ImageHeader& a = in.header;
    const StripFiles files(in.inputs, a.rows, a.cols);
    if (!files.open()) return false;
    const std::size_t n = files.cols();
    std::vector<CrossTabRanges> rowRanges(static_cast<std::size_t>(std::max(a.rows, 0)));
    std::atomic<bool> failed{false};
    speed::forEachStripInOrder(
        a.rows,
        [&](long long first, long long end) {
            // Left unset: every value is read before it is used (with one
            // thread a strip is a row, and zeroing it cost more than the row).
            const auto rows = std::make_unique_for_overwrite<float[]>(files.images() * n);
            for (long long r = first; r < end; ++r) {
                for (std::size_t k = 0; k < files.images(); ++k)
                    if (!files.read(k, static_cast<int>(r), rows.get() + k * n)) {
                        failed.store(true);
                        return;
                    }
                rowRanges[static_cast<std::size_t>(r)].addRow(
                    rows.get(), rows.get() + n,
                    maskImage < files.images() ? rows.get() + 2 * n : nullptr, in.background, n);
            }
        },
        [&](long long first, long long end) {
            if (failed.load()) return false;
            for (long long r = first; r < end; ++r) {
                ranges.merge(rowRanges[static_cast<std::size_t>(r)]);
                showRowProgress(static_cast<int>(r + 1), a.rows);
            }
            return true;
        });
    if (failed.load()) return showFileNotRead();
    return true;
}

// The tables and statistics the options ask for, in one text file.
bool writeText(const CrossTabOptions& o, const CrossTable& table, const fs::path& textPath) {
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
    return true;
}

// Second pass: counting, the pair-code image row by row, then the text.
bool tabulate(const CrossTabOptions& o, Accepted& in, RunOutputs& outputs) {
    const ImageHeader& a = in.header;
    const std::vector<fs::path>& inputs = in.inputs;
    const bool wantImage = in.wantImage, wantText = in.wantText, masked = in.masked;
    const float background = in.background;
    const fs::path& first = in.first;
    const fs::path& textPath = in.textPath;
    fs::path& output = in.output;
    const std::size_t maskImage = masked ? 2 : inputs.size();
    CrossTabRanges ranges;
    if (!classRanges(in, maskImage, ranges)) return false;
    if (ranges.unclassified > 0) return refuse(kTitleError, kUnclassified);
    int digits = 1;
    if (wantImage && ranges.any()) {
        const std::int64_t largestFirst = std::max(-ranges.min1, ranges.max1);
        if (ranges.min2 < 0 ||
            !crossTabCodesFit(std::max<std::int64_t>(largestFirst, 0), ranges.max2))
            return refuse(kTitleError, kCodesDoNotFit);
        digits = crossTabCodeDigits(ranges.max2);
    }

    CrossTable table(ranges);
    bool readOk = true;
    // Second pass: strips of rows read on the cores (each row with pread on
    // its strip's thread), and there each cell's entry of a dense table and
    // the pair codes with each row's lanes of their range; the calling
    // thread then counts the strip's rows in order (the dense entries, or
    // the sparse table's rows), takes their ranges, writes the codes in one
    // write and reports the rows.
    auto countRows = [&](std::ostream* image, float* low, float* high) {
        const StripFiles files(inputs, a.rows, a.cols);
        if (!files.open()) {
            readOk = false;
            return;
        }
        const std::size_t n = files.cols();
        const int strip = std::clamp(countStripRows(a.cols), 1, std::max(a.rows, 1));
        const auto stripCells = static_cast<std::size_t>(strip) * n;
        // The images' rows stay for the calling thread only when it counts
        // them into a sparse table; a dense table's rows are read into rows
        // of each strip's own.
        const bool keepRows = !table.dense();
        // Left unset: each strip fills its rows before they are used.
        const auto cells =
            std::make_unique_for_overwrite<float[]>(keepRows ? files.images() * stripCells : 0);
        const auto entries =
            std::make_unique_for_overwrite<std::int32_t[]>(table.dense() ? stripCells : 0);
        const auto codes = std::make_unique_for_overwrite<float[]>(image ? stripCells : 0);
        std::vector<RowLanes> lanes(image ? static_cast<std::size_t>(strip) : 0);
        for (int top = 0; top < a.rows; top += strip) {
            const int rows = std::min(strip, a.rows - top);
            std::atomic<bool> failed{false};
            speed::forEachRowStrip(
                rows,
                [&](int from, int to) {
                    const auto own =
                        std::make_unique_for_overwrite<float[]>(keepRows ? 0 : files.images() * n);
                    for (int i = from; i < to; ++i) {
                        const std::size_t at = static_cast<std::size_t>(i) * n;
                        const float* row[3] = {nullptr, nullptr, nullptr};
                        for (std::size_t k = 0; k < files.images(); ++k) {
                            float* into =
                                keepRows ? cells.get() + k * stripCells + at : own.get() + k * n;
                            if (!files.read(k, top + i, into)) {
                                failed.store(true);
                                return;
                            }
                            row[k] = into;
                        }
                        const float* maskRow = maskImage < files.images() ? row[2] : nullptr;
                        if (table.dense())
                            table.denseOffsets(row[0], row[1], maskRow, background, n,
                                               entries.get() + at);
                        if (image) {
                            crossTabCodeRow(row[0], row[1], maskRow, background, digits,
                                            codes.get() + at, n);
                            lanes[static_cast<std::size_t>(i)].of(codes.get() + at, n);
                        }
                    }
                },
                16);
            if (failed.load()) {
                readOk = false;
                showFileNotRead();
                return;
            }
            for (int i = 0; i < rows; ++i) {
                const std::size_t at = static_cast<std::size_t>(i) * n;
                if (table.dense())
                    table.addOffsets(entries.get() + at, n);
                else
                    table.addRow(
                        cells.get() + at, cells.get() + stripCells + at,
                        maskImage < files.images() ? cells.get() + 2 * stripCells + at : nullptr,
                        background, n);
                if (image) lanes[static_cast<std::size_t>(i)].into(*low, *high);
                showRowProgress(top + i + 1, a.rows);
            }
            if (image)
                image->write(reinterpret_cast<const char*>(codes.get()),
                             static_cast<std::streamsize>(static_cast<std::size_t>(rows) * n *
                                                          sizeof(float)));
        }
    };
    if (wantImage) {
        checkOutputName(output, kImageNameCharacters);
        detail::ensureHeaderExtension(output);
        const auto lines = readTemplate({first, a}, output);
        if (!lines) return false;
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
                    low = kRangeSearchStart;
                    high = -kRangeSearchStart;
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
    if (!writeText(o, table, textPath)) return false;
    outputs.keep();
    return true;
}

}  // namespace

bool runCrossTabulation(CrossTabOptions& o, const std::function<void()>& onAccepted) {
    Accepted in;
    if (!check(o, in)) return false;
    if (onAccepted) onAccepted();
    StatusForRun status("Running: Cross Tabulation");
    RunOutputs outputs;
    return withMemoryGuard([&] { return tabulate(o, in, outputs); });
}

}  // namespace kuv
