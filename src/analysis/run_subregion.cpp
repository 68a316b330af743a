#include "analysis/run_subregion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/crop_range.h"
#include "analysis/crop_window.h"
#include "analysis/regrid_strips.h"
#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/image_pair_writer.h"
#include "raster/ring_value.h"
#include "raster/strip_reader.h"
#include "raster/tool_input.h"

namespace kuv {

namespace {

// A window holding +inf or -inf has no finite range for its header.
constexpr const char* kInfiniteCells =
    "The sub-region holds cells of the input image that are infinite and cannot be processed.";

}  // namespace

bool runSubregion(SubregionOptions& o, const std::function<void()>& onAccepted) {
    Host& h = host();
    if (trimmed(o.demName).empty() || trimmed(o.outputName).empty())
        return refuse(kTitleErrorLowerHas, kNoDemOrOutputName);
    const std::filesystem::path input = resolveName(o.demName);
    if (!fileExists(input) || !fileExists(dataPathOf(input))) {
        showDemMissing();
        return false;
    }
    const std::filesystem::path subregion = resolveName(o.subregionName);
    if (!fileExists(subregion)) return refuse(kTitleError, "Sub-region file does not exist.");
    ImageHeader in, sub;
    if (!readInputHeader(input, in) || !readInputHeader(subregion, sub)) return false;
    // Both grids must be grids before their edges are compared: an edge that
    // is NaN is inside and outside of nothing.
    if (refuseHeaderExtent(input, in) || refuseHeaderExtent(subregion, sub)) return false;
    if (!subregionInside(in, sub)) return refuse(kTitleError, "Sub-region outside image bounds.");
    const std::optional<CropWindow> window = cropWindow(in, sub);
    if (!window)
        return refuse(kTitleError, "The sub-region covers no whole cell of the input image.");
    const std::filesystem::path output = outputHeaderPath(resolveName(o.outputName));

    if (onAccepted) onAccepted();
    StatusForRun status("Running: Crop to Sub-region");
    return withMemoryGuard([&] {
        // The window's rows come straight from the data file, after the
        // reader's own check (a data file of exactly the header's cells): a
        // strip of rows at a time, each row's window read with pread and its
        // range taken on the strip's threads, then the ranges merged and the
        // progress told in order and the strip written. The cells are the file's bytes; the
        // output is never held whole.
        const CropWindow& w = *window;
        const auto width = static_cast<std::size_t>(w.cols());
        const int rows = w.rows();
        detail::StripReader file({dataPathOf(input)}, in.rows, in.cols);
        if (!file.open()) {
            detail::reportReadFailure();
            return false;
        }
        const int stripRows = std::min(regridStripRows(w.cols()), rows);
        // Not filled first: every cell is read.
        std::unique_ptr<float[]> strip(new float[static_cast<std::size_t>(stripRows) * width]);
        // The minimum and maximum of every copied cell, taken from the
        // cells themselves (NaN passed over), so that cells beyond 9999999
        // give their own range. A window of NaN cells only gets 9999999 and
        // -9999999, as an empty block.
        CropRange range;
        // Each row's own range, taken on the threads while the row is in the
        // cache, and merged in row order.
        std::vector<CropRange> rowRanges(static_cast<std::size_t>(stripRows));
        bool readFailed = false, infinite = false;
        int stripFirst = 0;
        file.window(w.startRow - 1, w.startCol - 1, w.cols()).place([&](long long i, std::size_t) {
            return strip.get() + static_cast<std::size_t>(i - stripFirst) * width;
        });
        const bool ok = detail::writeImagePair(
            output,
            [&](std::ostream& out) {
                for (int first = 0; first < rows && out; first += stripRows) {
                    const int end = std::min(rows, first + stripRows);
                    stripFirst = first;
                    if (!file.read(first, end, [&](long long i, float* const* row) {
                            rowRanges[static_cast<std::size_t>(i - first)].take(row[0], width);
                        })) {
                        // The data file is left unfinished: nothing is
                        // replaced.
                        readFailed = true;
                        out.setstate(std::ios::badbit);
                        return;
                    }
                    for (int k = 0; k < end - first; ++k) {
                        range.merge(rowRanges[static_cast<std::size_t>(k)]);
                        rowRanges[static_cast<std::size_t>(k)] = CropRange();
                        h.progress(static_cast<float>(first + k + 1) / static_cast<float>(rows));
                    }
                    if (range.infinite()) {
                        // Refused as it is found: nothing is replaced.
                        infinite = true;
                        out.setstate(std::ios::badbit);
                        return;
                    }
                    out.write(reinterpret_cast<const char*>(strip.get()),
                              static_cast<std::streamsize>(static_cast<std::size_t>(end - first) *
                                                           width * sizeof(float)));
                }
            },
            [&] {
                float lo = kRangeSearchStart, hi = -kRangeSearchStart;
                if (range.any()) {
                    lo = range.min();
                    hi = range.max();
                }
                return croppedHeaderText(in, w, lo, hi);
            });
        if (!ok) {
            if (infinite)
                refuse(kTitleError, kInfiniteCells);
            else if (readFailed)
                detail::reportReadFailure();
            else
                detail::reportWriteFailure(output);
        }
        return ok;
    });
}

}  // namespace kuv
