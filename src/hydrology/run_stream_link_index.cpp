// Stream link numbers in the raster order of the channel heads.

#include <cstddef>
#include <cstdint>

#include "host/host.h"
#include "hydrology/run_stream_cell_frame.h"
#include "hydrology/stream_network_analysis.h"
#include "hydrology/stream_walk.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

bool streamLinkIndex(const fs::path& asciiDEM, const fs::path& streamFile, fs::path& outputFile,
                     float streamValue, float conversionFactor) {
    return withMemoryGuard([&] {
        constexpr const char* kName = "Stream link index number";
        StreamCellFrame f;
        if (!readStreamCellFrame(kName, asciiDEM, streamFile, conversionFactor, streamValue, f))
            return false;
        const int rows = f.rows, cols = f.cols;
        const std::uint8_t* p = f.pointer.data();

        host().setStatusCaption("Running: Stream link index number");
        BorderedGrid link;
        link.allocate(1, cols, 1, rows, 0.0f);
        const PointerWalk walk(cols, rows);
        float counter = 0.0f;
        for (int r = 1; r <= rows; ++r) {
            for (int c = 1; c <= cols; ++c) {
                std::size_t at = f.at(c, r);
                if (!f.isStream(at) || f.inflowCount(at) != 0) continue;
                counter += 1.0f;
                link(c, r) = counter;
                int wc = c, wr = r;
                while (walk.step(p[at], at, wc, wr) && f.isStream(at)) {
                    float& x = link(wc, wr);
                    if (x >= 1.0f) break;
                    if (f.inflowCount(at) >= 2) counter += 1.0f;
                    x = counter;
                }
            }
            streamRowDone(r, rows);
        }
        return writeStreamResult(kName, asciiDEM, link, outputFile, rows, cols);
    });
}

}  // namespace kuv
