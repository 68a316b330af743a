// Strahler stream order and its network statistics.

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

constexpr const char* kName = "Stream order";

BorderedGrid ringlessZeros(int cols, int rows) {
    BorderedGrid g;
    g.allocate(1, cols, 1, rows, 0.0f);
    return g;
}

// The Strahler statistics table: per order the channels that begin there
// (heads for order 1, a confluence of two or more streams one order lower
// above) and the step lengths of all its cells.
std::vector<ClassStatistics> strahlerTable(const StreamCellFrame& f, const BorderedGrid& order) {
    const int rows = f.rows, cols = f.cols;
    float top = 0.0f;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) top = std::max(top, order(c, r));
    std::vector<ClassStatistics> table(static_cast<std::size_t>(top));
    const d8::Offsets off(cols + 2);
    const std::uint8_t* p = f.pointer.data();
    const float* s = f.stream.data();
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            const std::size_t at = f.at(c, r);
            if (!f.isStream(at)) continue;
            const float o = order(c, r);
            if (o < 1.0f) continue;
            ClassStatistics& row = table[static_cast<std::size_t>(o) - 1];
            row.length =
                static_cast<float>(static_cast<double>(row.length) + stepLength(p[at], f.gridRes));
            float m = -99.0f;
            int heads = 0, atTop = 0;
            for (int k = 0; k < 8; ++k) {
                const std::size_t nb = at + off[k];
                if (p[nb] != d8::inflowCode[k] || s[nb] != f.streamValue) continue;
                ++heads;
                const float v = order(c + d8::dc[k], r + d8::dr[k]);
                if (v > m) {
                    m = v;
                    atTop = 1;
                } else if (v == m) {
                    ++atTop;
                }
            }
            if (o == 1.0f) {
                if (heads == 0) row.channels += 1.0f;
            } else if (m == o - 1.0f && atTop >= 2) {
                row.channels += 1.0f;
            }
        }
        streamRowDone(r, rows);
    }
    return table;
}

}  // namespace

ConfluenceStep confluenceOrder(int row, int col, const BorderedGrid& order,
                               const BorderedGrid& stream, float streamValue,
                               const PointerGrid& pointer, float k) {
    float m = -99.0f;
    int n = 0;
    for (int d = 0; d < 8; ++d) {
        const int c = col + d8::dc[d], r = row + d8::dr[d];
        const bool inflow = pointer(c, r) == d8::inflowCode[d] && stream(c, r) == streamValue;
        const float v = inflow ? order(c, r) : 0.0f;
        if (v > m) {
            m = v;
            n = inflow ? 1 : 0;
        } else if (v == m && inflow) {
            ++n;
        }
    }
    const float here = order(col, row);
    if (k < m) return {false, here};
    if (here == 0.0f && n == 1) return {true, m};
    if (n >= 2) return here <= k ? ConfluenceStep{true, m + 1.0f} : ConfluenceStep{false, here};
    return {true, k};
}

bool streamOrder(const fs::path& asciiDEM, const fs::path& streamFile, fs::path& outputFile,
                 float streamValue, bool optStats, float conversionFactor) {
    return withMemoryGuard([&] {
        StreamCellFrame f;
        if (!readStreamCellFrame(kName, asciiDEM, streamFile, conversionFactor, streamValue, f))
            return false;
        const int rows = f.rows, cols = f.cols;
        const std::uint8_t* p = f.pointer.data();

        host().setStatusCaption("Running: Stream order (finding confluences)");
        Grid<std::uint8_t> confluence;
        confluence.allocate(1, cols, 1, rows, 0);
        for (int r = 1; r <= rows; ++r) {
            for (int c = 1; c <= cols; ++c)
                confluence(c, r) = f.inflowCount(f.at(c, r)) > 1 ? 1 : 0;
            streamRowDone(r, rows);
        }

        host().setStatusCaption("Running: Stream order");
        BorderedGrid order = ringlessZeros(cols, rows);
        const PointerWalk walk(cols, rows);
        for (int r = 1; r <= rows; ++r) {
            for (int c = 1; c <= cols; ++c) {
                std::size_t at = f.at(c, r);
                if (!f.isStream(at) || f.inflowCount(at) != 0) continue;
                float k = 1.0f;
                order(c, r) = k;
                int wc = c, wr = r;
                while (walk.step(p[at], at, wc, wr) && f.isStream(at)) {
                    float& x = order(wc, wr);
                    if (confluence(wc, wr) != 0) {
                        const ConfluenceStep next =
                            confluenceOrder(wr, wc, order, f.stream, streamValue, f.pointer, k);
                        if (!next.goesOn) break;
                        k = next.order;
                    } else if (x >= k) {
                        break;
                    }
                    x = k;
                }
            }
            streamRowDone(r, rows);
        }
        confluence.release();

        if (!writeStreamResult(kName, asciiDEM, order, outputFile, rows, cols)) return false;
        if (optStats) {
            host().setStatusCaption("Running: Stream order (calculating stats)");
            const auto table = strahlerTable(f, order);
            host().showReport(reportCaption(asciiDEM), networkStatisticsText(table, true));
        }
        return true;
    });
}

}  // namespace kuv
