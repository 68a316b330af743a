// Downslope flow-path length along D8 pointers, within the classes of an
// optional mask.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/host.h"
#include "hydrology/run_stream_cell_frame.h"
#include "hydrology/stream_network_analysis.h"
#include "hydrology/stream_walk.h"
#include "raster/d8_pointer.h"
#include "raster/file_tests.h"
#include "raster/image_io.h"
#include "raster/message_texts.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

bool failPlain(const char* text) {
    host().message(MessageIcon::None, kTitleError, text);
    return false;
}

constexpr float kUnknown = -99.0f;

}  // namespace

bool downslopeFlowLength(const fs::path& asciiDEM, fs::path& outputFile, const fs::path& maskFile,
                         float conversionFactor, bool useMask, float maskValue) {
    return withMemoryGuard([&] {
        host().setStatusCaption("Running: Downslope flowpath length (pre-processing)");
        if (!fileExists(asciiDEM)) return failPlain("DEM file not found");
        ImageHeader header;
        if (!readInputHeader(asciiDEM, header)) return false;
        if (refuseCellSize(header)) return false;
        const int rows = header.rows, cols = header.cols;
        PointerGrid pointer;
        BorderedGrid mask;
        {
            BorderedGrid dem = BorderedGrid::withRing(cols, rows);
            if (!readImage(asciiDEM, dem, 0, rows + 1, 0, cols + 1, cols, kBorder,
                           static_cast<double>(conversionFactor)))
                return false;
            for (int r = 1; r <= rows; ++r) {
                const float* row = dem.rowPtr(r);
                for (int c = 1; c <= cols; ++c)
                    if (reachesRingOrNotFinite(row[c])) return failPlain(kRingReached);
            }
            if (useMask) {
                if (!fileExists(maskFile)) return failPlain("Mask file not found");
                ImageHeader maskHeader;
                if (!readInputHeader(maskFile, maskHeader)) return false;
                if (maskHeader.rows != rows || maskHeader.cols != cols)
                    return failPlain("Input images do not have identical dimensions");
                mask = BorderedGrid::withRing(cols, rows);
                if (!readImage(maskFile, mask, 0, rows + 1, 0, cols + 1, cols, kBorder, 1.0))
                    return false;
            } else {
                mask = BorderedGrid::withRing(cols, rows, 0.0f);
                for (int r = 1; r <= rows; ++r) {
                    float* row = mask.rowPtr(r);
                    for (int c = 1; c <= cols; ++c) row[c] = 1.0f;
                }
            }
            pointer.allocate(0, cols + 1, 0, rows + 1, 0);
            calcD8Pointer(dem, asciiDEM, pointer, 0, rows + 1, 0, cols + 1, header.gridRes,
                          hostProgress());
        }

        const std::uint8_t* p = pointer.data();
        const float* m = mask.data();
        BorderedGrid length;
        length.allocate(1, cols, 1, rows, 0.0f);
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                const std::size_t at = mask.index(c, r);
                length(c, r) = (p[at] == 0 || m[at] == maskValue) ? 0.0f : kUnknown;
            }

        host().setStatusCaption("Running: Downslope flowpath length");
        const double cell = header.gridRes;
        const double diagonal = cell * std::sqrt(2.0);
        const PointerWalk walk(cols, rows);
        struct Entry {
            int c, r;
        };
        std::vector<Entry> path;
        for (int r = 1; r <= rows; ++r) {
            for (int c = 1; c <= cols; ++c) {
                std::size_t at = mask.index(c, r);
                if (length(c, r) != kUnknown || m[at] == maskValue) continue;
                const float startClass = m[at];
                path.clear();
                path.push_back({c, r});
                int wc = c, wr = r;
                double L = 0.0;
                const auto stepLen = [&](const Entry& a, const Entry& b) {
                    return (a.c != b.c && a.r != b.r) ? diagonal : cell;
                };
                for (;;) {
                    // A code that names no move ends the path at this cell.
                    if (!walk.step(p[at], at, wc, wr)) {
                        length(wc, wr) = 0.0f;
                        L = 0.0;
                        break;
                    }
                    path.push_back({wc, wr});
                    if (m[at] != startClass) {
                        L = -stepLen(path[path.size() - 2], path.back());
                        break;
                    }
                    const float known = length(wc, wr);
                    if (known != kUnknown) {
                        L = known;
                        break;
                    }
                }
                for (std::size_t k = path.size() - 1; k-- > 0;) {
                    L += stepLen(path[k], path[k + 1]);
                    length(path[k].c, path[k].r) =
                        static_cast<float>(std::nearbyint(L * 100.0) / 100.0);
                }
            }
            streamRowDone(r, rows);
        }
        pointer.release();
        mask.release();
        return writeImageWhole(asciiDEM, length, outputFile, 1, rows, 1, cols, "float");
    });
}

}  // namespace kuv
