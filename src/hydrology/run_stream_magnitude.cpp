// Shreve stream magnitude and its network statistics.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/host.h"
#include "hydrology/run_stream_cell_frame.h"
#include "hydrology/stream_network_analysis.h"
#include "hydrology/stream_walk.h"
#include "raster/neighbours.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kName = "Stream magnitude";

// Per magnitude the links that begin there (heads for 1, a confluence whose
// magnitude differs from an inflow's for the others) and the step lengths
// of all its cells. Magnitudes no cell holds keep an empty row.
std::vector<ClassStatistics> shreveTable(const StreamCellFrame& f, const BorderedGrid& mag) {
    const int rows = f.rows, cols = f.cols;
    float top = 0.0f;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) top = std::max(top, mag(c, r));
    std::vector<ClassStatistics> table(static_cast<std::size_t>(top));
    const d8::Offsets off(cols + 2);
    const std::uint8_t* p = f.pointer.data();
    const float* s = f.stream.data();
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            const std::size_t at = f.at(c, r);
            if (!f.isStream(at)) continue;
            const float m = mag(c, r);
            if (m < 1.0f) continue;
            ClassStatistics& row = table[static_cast<std::size_t>(m) - 1];
            row.length =
                static_cast<float>(static_cast<double>(row.length) + stepLength(p[at], f.gridRes));
            int inflows = 0;
            bool differs = false;
            for (int k = 0; k < 8; ++k) {
                const std::size_t nb = at + off[k];
                if (p[nb] != d8::inflowCode[k] || s[nb] != f.streamValue) continue;
                ++inflows;
                if (mag(c + d8::dc[k], r + d8::dr[k]) != m) differs = true;
            }
            if (m == 1.0f ? inflows == 0 : differs) row.channels += 1.0f;
        }
        streamRowDone(r, rows);
    }
    return table;
}

}  // namespace

bool streamMagnitude(const fs::path& asciiDEM, const fs::path& streamFile, fs::path& outputFile,
                     float streamValue, bool optStats, float conversionFactor) {
    return withMemoryGuard([&] {
        StreamCellFrame f;
        if (!readStreamCellFrame(kName, asciiDEM, streamFile, conversionFactor, streamValue, f))
            return false;
        const int rows = f.rows, cols = f.cols;
        const std::uint8_t* p = f.pointer.data();

        host().setStatusCaption("Running: Stream magnitude");
        BorderedGrid mag;
        mag.allocate(1, cols, 1, rows, 0.0f);
        const PointerWalk walk(cols, rows);
        for (int r = 1; r <= rows; ++r) {
            for (int c = 1; c <= cols; ++c) {
                std::size_t at = f.at(c, r);
                if (!f.isStream(at) || f.inflowCount(at) != 0) continue;
                mag(c, r) = 1.0f;
                int wc = c, wr = r;
                while (walk.step(p[at], at, wc, wr) && f.isStream(at)) mag(wc, wr) += 1.0f;
            }
            streamRowDone(r, rows);
        }

        if (!writeStreamResult(kName, asciiDEM, mag, outputFile, rows, cols)) return false;
        if (optStats) {
            host().setStatusCaption("Running: Stream magnitude (calculating stats)");
            const auto table = shreveTable(f, mag);
            host().showReport(reportCaption(asciiDEM), networkStatisticsText(table, false));
        }
        return true;
    });
}

}  // namespace kuv
