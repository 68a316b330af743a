/*
 * Samples a triangulated network onto a regular grid and stores the result as an image pair.
 * runRasterizeTIN checks the dialog's entries, using the TIN's header alone to judge the grid's
 * size; rasterizeTIN then loads the whole TIN, and writeTINGrid interpolates it row by row
 * straight into the data file. The image header needs the minimum and maximum found during that
 * pass, so it is composed after the data.
 */
#include "vector/run_rasterize_tin.h"

#include <cmath>
#include <string>
#include <vector>

#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_names.h"
#include "raster/image_pair_writer.h"
#include "raster/message_texts.h"
#include "raster/number_text.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kStatus = "Running: Rasterize TIN";
constexpr const char* kNoNames = kNoInputOrOutputName;
constexpr const char* kNoResolution = "It is necessary to enter a grid resolution.";
constexpr const char* kTinMissing = "TIN file does not exist.";
constexpr const char* kTooLarge = "The grid resolution gives more than 32,767 rows or columns.";
constexpr const char* kNoTriangles = "The TIN file holds no triangles.";

std::string headerLine(const char* key, const std::string& value) {
    std::string line = key;
    // Pads the key so that values line up: "min:" gets eight spaces. A key longer than 12
    // characters would be cut, but the longest used here has six.
    line.resize(12, ' ');
    return line + value + "\r\n";
}

}  // namespace

bool writeTINGrid(const fs::path& outputHeader, const LoadedTin& tin, const TinGridShape& g) {
    float minSeen = std::numeric_limits<float>::infinity();
    float maxSeen = -std::numeric_limits<float>::infinity();
    // Both lambdas share minSeen and maxSeen by reference, so this one must have run before
    // makeHeader is called.
    auto writeData = [&](std::ostream& out) {
        interpolateTINGrid(
            tin, g,
            [&](std::int64_t, const float* values) {
                // Subtracting an infinity or a NaN from itself gives NaN, which never equals 0, so
                // this one test catches both. Such cells are still written to the data file below.
                for (std::int64_t c = 0; c < g.cols; ++c) {
                    // Cells that are not finite stay out of the range.
                    if (!(values[c] - values[c] == 0.0f)) continue;
                    minSeen = std::min(minSeen, values[c]);
                    maxSeen = std::max(maxSeen, values[c]);
                }
                out.write(reinterpret_cast<const char*>(values),
                          static_cast<std::streamsize>(g.cols * sizeof(float)));
            },
            hostProgress());
    };
    auto makeHeader = [&] {
        if (minSeen > maxSeen) {  // no finite cell: the empty range's starts
            minSeen = kRangeSearchStart;
            maxSeen = -kRangeSearchStart;
        }
        // The edges follow from whole cells rather than from the TIN's own extent: west 500 with
        // 200 columns at 2.5 gives east 1000.
        const double east = g.west + static_cast<double>(g.cols) * g.resolution;
        const double south = g.north - static_cast<double>(g.rows) * g.resolution;
        return headerLine("min:", formatHeaderSingle(minSeen)) +
               headerLine("max:", formatHeaderSingle(maxSeen)) +
               headerLine("north:", formatDouble(g.north)) +
               headerLine("south:", formatDouble(south)) + headerLine("east:", formatDouble(east)) +
               headerLine("west:", formatDouble(g.west)) +
               headerLine("cols:", std::to_string(g.cols)) +
               headerLine("rows:", std::to_string(g.rows)) + headerLine("data:", "float");
    };
    return detail::writeImagePair(outputHeader, writeData, makeHeader);
}

bool rasterizeTIN(const fs::path& tinFile, const fs::path& outputHeader, float gridResolution) {
    LoadedTin tin;
    if (!readTIN(tinFile, tin)) return false;
    if (tin.tinTriangleCount == 0) return refuse(kTitleError, kNoTriangles);
    const TinGridShape shape =
        tinGridShape(tin.hdrNorth, tin.hdrSouth, tin.hdrEast, tin.hdrWest, gridResolution);
    // Repeated here because this function can be called without the dialog's checks. The negated
    // comparison also refuses a NaN resolution.
    if (!(gridResolution > 0.0f) || shape.cols < 1 || shape.rows < 1 ||
        shape.cols > kMaxImageDimension || shape.rows > kMaxImageDimension)
        return refuse(kTitleError, kTooLarge);
    if (!writeTINGrid(outputHeader, tin, shape)) {
        detail::reportWriteFailure(outputHeader);
        return false;
    }
    return true;
}

bool runRasterizeTIN(RasterizeTinOptions& options, const std::function<void()>& onAccepted) {
    // Cleared first, so that after a refused or failed run no path from an earlier one remains.
    options.writtenOutput.clear();
    if (trimmed(options.txtInput).empty() || trimmed(options.txtOutput).empty())
        return refuse(kTitleErrorLowerHas, kNoNames);
    if (trimmed(options.txtGridRes).empty()) return refuse(kTitleErrorLowerHas, kNoResolution);
    const auto number = numberFromBox(options.txtGridRes, kTitleError, kInvalidValue);
    if (!number) return false;
    const float resolution = static_cast<float>(*number);
    // Tested again after narrowing to single precision: a typed 1e-60 is above 0 as a double but
    // becomes 0 as a float.
    if (!(resolution > 0.0f) || !std::isfinite(resolution))
        return refuse(kTitleError, kInvalidValue);
    const fs::path tinPath = resolveName(options.txtInput, ".tin");
    if (!fileExists(tinPath)) return refuse(kTitleError, kTinMissing);
    // Bytes that are no TIN are refused before anything else.
    VectorFileHeader header;
    if (!readTINHeader(tinPath, header)) return showVectorFileDamaged(tinPath, 0);
    const TinGridShape shape =
        tinGridShape(header.north, header.south, header.east, header.west, resolution);
    // The header's edges are enough to know the size, so an oversized grid is refused before any
    // triangle is loaded: an extent 100,000 wide at resolution 1 needs about 100,000 columns.
    if (shape.cols > kMaxImageDimension || shape.rows > kMaxImageDimension)
        return refuse(kTitleError, kTooLarge);
    const fs::path output = outputHeaderPath(resolveName(options.txtOutput, ".dep"));

    if (onAccepted) onAccepted();
    host().setStatus(kStatus);
    const bool written = withMemoryGuard([&] { return rasterizeTIN(tinPath, output, resolution); });
    host().clearStatus();
    // Set only on success, so a filled path tells the caller that the image exists.
    if (written) options.writtenOutput = output;
    return written;
}

}  // namespace kuv
