// Downslope flow-path length along D8 pointers, within the classes of an
// optional mask.

#include "host/host.h"
#include "hydrology/downslope_flow_length.h"
#include "hydrology/run_stream_cell_frame.h"
#include "hydrology/stream_network_analysis.h"
#include "raster/d8_pointer.h"
#include "raster/file_tests.h"
#include "raster/image_io.h"
#include "raster/message_texts.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

// Shows the text without an icon and returns false, so that a check can refuse in a single return
// statement.
bool failPlain(const char* text) {
    host().message(MessageIcon::None, kTitleError, text);
    return false;
}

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
        // Pointer and mask are declared outside the block because the length computation needs
        // them after the DEM grid has been freed at the block's end.
        PointerGrid pointer;
        BorderedGrid mask;
        {
            BorderedGrid dem;
            if (!readInputData(asciiDEM, header, dem, kRingValue,
                               static_cast<double>(conversionFactor)))
                return false;
            // The elevations were multiplied as they were read, so the scaled values are tested:
            // 400000 with a factor of 3 becomes 1200000 and is refused. The loops cover the
            // interior only, because the border cells hold the ring value themselves.
            for (int r = 1; r <= rows; ++r) {
                const float* row = dem.rowPtr(r);
                for (int c = 1; c <= cols; ++c)
                    if (reachesRingOrNotFinite(row[c])) return failPlain(kRingReached);
            }
            // The mask is settled before the pointer is built, so a missing or mismatched mask is
            // refused before that longer step. Without useMask the maskFile path is not looked at.
            if (useMask) {
                if (!fileExists(maskFile)) return failPlain("Mask file not found");
                ImageHeader maskHeader;
                if (!readInputHeader(maskFile, maskHeader)) return false;
                if (maskHeader.rows != rows || maskHeader.cols != cols)
                    return failPlain("Input images do not have identical dimensions");
                if (!readInputData(maskFile, maskHeader, mask, kRingValue, 1.0)) return false;
            } else {
                // Without a mask the interior becomes a single class of 1 inside a border of 0, so
                // the same length routine serves both cases. For 3 rows and 4 columns, rows 1 to 3
                // and columns 1 to 4 hold 1.
                mask = BorderedGrid::withRing(cols, rows, 0.0f);
                for (int r = 1; r <= rows; ++r) {
                    float* row = mask.rowPtr(r);
                    for (int c = 1; c <= cols; ++c) row[c] = 1.0f;
                }
            }
            // The bounds go columns first here but rows first in calcD8Pointer below; swapping
            // them would break on an image that is not square. Both ranges include the border,
            // from 0 to one past the last row or column.
            pointer.allocate(0, cols + 1, 0, rows + 1, 0);
            calcD8Pointer(dem, asciiDEM, pointer, 0, rows + 1, 0, cols + 1, header.gridRes,
                          hostProgress());
        }

        const BorderedGrid length = downslopeFlowLengthGrid(
            pointer, mask, maskValue, header.gridRes, rows, cols, streamCellHooks());
        // Only the length grid is needed for the write, so the two inputs are released first.
        pointer.release();
        mask.release();
        return writeImageWhole({asciiDEM, header}, length, outputFile, 1, rows, 1, cols, "float");
    });
}

}  // namespace kuv
