#include "analysis/run_crosstab.h"

#include <algorithm>
#include <cmath>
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
#include "raster/run_outputs.h"
#include "raster/strip_reader.h"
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

// The data files of the images.
std::vector<fs::path> dataPaths(const std::vector<fs::path>& headers) {
    std::vector<fs::path> paths;
    for (const fs::path& header : headers) paths.push_back(dataPathOf(header));
    return paths;
}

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
    // The place of the mask among the inputs; past their end without one.
    std::size_t maskImage() const { return masked ? 2 : inputs.size(); }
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

// First pass: the classes' range among the counted cells, the rows read in
// strips over the cores (each row's figures kept on its strip's thread) and
// taken in row order on the calling thread, which reports them.
bool classRanges(const Accepted& in, std::size_t maskImage, CrossTabRanges& ranges) {
    const ImageHeader& a = in.header;
    const detail::StripReader files(dataPaths(in.inputs), a.rows, a.cols);
    if (!files.open()) return showFileNotRead();
    const auto n = static_cast<std::size_t>(files.cols());
    std::vector<CrossTabRanges> rowRanges(static_cast<std::size_t>(std::max(a.rows, 0)));
    const bool read = files.readInOrder(
        a.rows,
        [&](long long r, float* const* rows) {
            rowRanges[static_cast<std::size_t>(r)].addRow(
                rows[0], rows[1], maskImage < files.files() ? rows[2] : nullptr, in.background, n);
        },
        [&](long long first, long long end) {
            for (long long r = first; r < end; ++r) {
                ranges.merge(rowRanges[static_cast<std::size_t>(r)]);
                showRowProgress(static_cast<int>(r + 1), a.rows);
            }
            return true;
        });
    if (!read) return showFileNotRead();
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

// The digits of the second class in a pair code: 1 when no image is wanted
// or no cell is counted. Classes whose pairs cannot be coded in an image
// are refused.
bool pairCodeDigits(const Accepted& in, const CrossTabRanges& ranges, int& digits) {
    digits = 1;
    if (!in.wantImage || !ranges.any()) return true;
    const std::int64_t largestFirst = std::max(-ranges.min1, ranges.max1);
    if (ranges.min2 < 0 || !crossTabCodesFit(std::max<std::int64_t>(largestFirst, 0), ranges.max2))
        return refuse(kTitleError, kCodesDoNotFit);
    digits = crossTabCodeDigits(ranges.max2);
    return true;
}

// The buffers of the second pass's strips of rows, left unset: each strip
// fills its rows before they are used. The images' rows stay for the
// calling thread only when it counts them into a sparse table; a dense
// table's rows are read into rows of each strip's own.
struct StripBuffers {
    StripBuffers(const detail::StripReader& files, const CrossTable& table, bool image, int strip)
        : stripCells(static_cast<std::size_t>(strip) * static_cast<std::size_t>(files.cols())),
          keepRows(!table.dense()),
          cells(std::make_unique_for_overwrite<float[]>(keepRows ? files.files() * stripCells : 0)),
          entries(std::make_unique_for_overwrite<std::int32_t[]>(table.dense() ? stripCells : 0)),
          codes(std::make_unique_for_overwrite<float[]>(image ? stripCells : 0)),
          lanes(image ? static_cast<std::size_t>(strip) : 0) {}
    std::size_t stripCells;
    bool keepRows;
    std::unique_ptr<float[]> cells;           // the images' rows, image after image
    std::unique_ptr<std::int32_t[]> entries;  // each cell's entry of a dense table
    std::unique_ptr<float[]> codes;           // the pair codes
    std::vector<RowLanes> lanes;              // each row's lanes of the codes' range
};

// Rows top .. top + rows - 1 read over the cores, and there each cell's
// entry of a dense table and, for an image, the pair codes with each row's
// lanes of their range. False on a failed read (nothing is shown: the
// calling thread says it).
bool readStrip(detail::StripReader& files, const Accepted& in, int digits, const CrossTable& table,
               bool image, int top, int rows, StripBuffers& b) {
    const auto n = static_cast<std::size_t>(files.cols());
    const std::size_t maskImage = in.maskImage();
    if (b.keepRows)
        files.place([&b, top, n](long long r, std::size_t k) {
            return b.cells.get() + k * b.stripCells + static_cast<std::size_t>(r - top) * n;
        });
    return files.read(
        top, top + rows,
        [&](long long r, float* const* row) {
            const auto i = static_cast<std::size_t>(r - top);
            const std::size_t at = i * n;
            const float* maskRow = maskImage < files.files() ? row[2] : nullptr;
            if (table.dense())
                table.denseOffsets(row[0], row[1], maskRow, in.background, n, b.entries.get() + at);
            if (image) {
                crossTabCodeRow(row[0], row[1], maskRow, in.background, digits, b.codes.get() + at,
                                n);
                b.lanes[i].of(b.codes.get() + at, n);
            }
        },
        16);
}

// The calling thread's turn of a strip: its rows counted in order (the
// dense entries, or the sparse table's rows), their codes' ranges taken
// into [low, high] and the codes written in one write, the rows reported.
void countStrip(const detail::StripReader& files, const Accepted& in, CrossTable& table,
                const StripBuffers& b, int top, int rows, std::ostream* image, float* low,
                float* high) {
    const auto n = static_cast<std::size_t>(files.cols());
    const std::size_t maskImage = in.maskImage();
    for (int i = 0; i < rows; ++i) {
        const std::size_t at = static_cast<std::size_t>(i) * n;
        if (table.dense())
            table.addOffsets(b.entries.get() + at, n);
        else
            table.addRow(
                b.cells.get() + at, b.cells.get() + b.stripCells + at,
                maskImage < files.files() ? b.cells.get() + 2 * b.stripCells + at : nullptr,
                in.background, n);
        if (image) b.lanes[static_cast<std::size_t>(i)].into(*low, *high);
        showRowProgress(top + i + 1, in.header.rows);
    }
    if (image)
        image->write(
            reinterpret_cast<const char*>(b.codes.get()),
            static_cast<std::streamsize>(static_cast<std::size_t>(rows) * n * sizeof(float)));
}

// Second pass: every row counted into the table, strip after strip of
// rows; with an image stream, the pair codes written there and their range
// taken into [low, high]. False when the files could not be opened or a
// read failed, which has been reported.
bool countRows(const Accepted& in, int digits, CrossTable& table, std::ostream* image, float* low,
               float* high) {
    const ImageHeader& a = in.header;
    detail::StripReader files(dataPaths(in.inputs), a.rows, a.cols);
    if (!files.open()) return showFileNotRead();
    const int strip = std::clamp(countStripRows(a.cols), 1, std::max(a.rows, 1));
    StripBuffers buffers(files, table, image != nullptr, strip);
    for (int top = 0; top < a.rows; top += strip) {
        const int rows = std::min(strip, a.rows - top);
        if (!readStrip(files, in, digits, table, image != nullptr, top, rows, buffers)) {
            showFileNotRead();
            return false;
        }
        countStrip(files, in, table, buffers, top, rows, image, low, high);
    }
    return true;
}

// The second pass writing the pair-code image as it counts, the first
// image's header as template and the range of the codes in the header;
// the pair writer puts the image in place only when the pass read every
// row. False once the failure has been reported.
bool countIntoImage(Accepted& in, int digits, CrossTable& table) {
    fs::path& output = in.output;
    checkOutputName(output, kImageNameCharacters);
    detail::ensureHeaderExtension(output);
    const auto lines = readTemplate({in.first, in.header}, output);
    if (!lines) return false;
    float low = std::numeric_limits<float>::infinity();
    float high = -std::numeric_limits<float>::infinity();
    bool readOk = true;
    const bool written = detail::writeImagePair(
        output,
        [&](std::ostream& out) {
            readOk = countRows(in, digits, table, &out, &low, &high);
            // A failed read must not leave a partial image in place.
            if (!readOk) out.setstate(std::ios::badbit);
        },
        [&] {
            if (low > high) {
                low = kRangeSearchStart;
                high = -kRangeSearchStart;
            }
            return detail::headerText("     ", formatHeaderSingle(low), formatHeaderSingle(high),
                                      *lines, "float");
        });
    if (!readOk) return false;  // reported by the rows
    if (!written) {
        detail::reportWriteFailure(output);
        return false;
    }
    return true;
}

// The run after its checks: the first pass for the classes' ranges, the
// second to count (and write the pair-code image), then the text.
bool tabulate(const CrossTabOptions& o, Accepted& in, RunOutputs& outputs) {
    CrossTabRanges ranges;
    if (!classRanges(in, in.maskImage(), ranges)) return false;
    if (ranges.unclassified > 0) return refuse(kTitleError, kUnclassified);
    int digits = 1;
    if (!pairCodeDigits(in, ranges, digits)) return false;

    CrossTable table(ranges);
    if (in.wantImage) {
        if (!countIntoImage(in, digits, table)) return false;
    } else if (!countRows(in, digits, table, nullptr, nullptr, nullptr)) {
        return false;  // reported by the rows
    }
    table.finish();
    // Cells the first pass did not see: the files changed between the passes.
    if (table.skipped() > 0) return showFileNotRead();

    if (in.wantText && !writeText(o, table, in.textPath)) return false;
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
