// Channel link classification: exterior and interior links, source, link
// and outlet nodes, with the key and network statistics report.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "host/host.h"
#include "hydrology/run_stream_cell_frame.h"
#include "hydrology/stream_network_analysis.h"
#include "hydrology/stream_walk.h"
#include "raster/neighbours.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

std::string metres(float v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f m", static_cast<double>(v));
    return buf;
}

}  // namespace

std::string linkClassText(const LinkClassCounts& n) {
    const auto mean = [](float length, int count) {
        return count != 0 ? length / static_cast<float>(count) : 0.0f;
    };
    const char* const rule = "------------------------------";
    std::string t;
    const auto line = [&t](const std::string& s) { t += s + "\r\n"; };
    line("Channel Link Classification Key");
    line(rule);
    line("1\tExterior Link");
    line("2\tInterior Link");
    line("3\tSource Node");
    line("4\tLink Node");
    line("5\tOutlet Node");
    line("");
    line("Network Statistics");
    line(rule);
    line("Exterior Links:                        \t" + std::to_string(n.sources));
    line("Total Length of Exterior Links:  \t" + metres(n.exteriorLength));
    line("Average Exterior Link Length:    \t" + metres(mean(n.exteriorLength, n.sources)));
    line("Interior Links:                        \t" + std::to_string(n.interiorLinks));
    line("Total Length of Interior Links:  \t" + metres(n.interiorLength));
    line("Average Interior Link Length:    \t" + metres(mean(n.interiorLength, n.interiorLinks)));
    line("Source Nodes:                          \t" + std::to_string(n.sources));
    line("Link Nodes:                            \t" + std::to_string(n.linkNodes));
    t += "Outlet Nodes:                            \t" + std::to_string(n.outlets);
    return t;
}

bool streamLinkClass(const fs::path& asciiDEM, const fs::path& streamFile, fs::path& outputFile,
                     float streamValue, bool optStats, float conversionFactor) {
    return withMemoryGuard([&] {
        StreamCellFrame f;
        if (!readStreamCellFrame("Stream link classification", asciiDEM, streamFile,
                                 conversionFactor, streamValue, f))
            return false;
        const int rows = f.rows, cols = f.cols;
        const std::uint8_t* p = f.pointer.data();
        const d8::Offsets off(cols + 2);
        LinkClassCounts n;
        const float cell = static_cast<float>(f.gridRes);

        BorderedGrid cls;
        cls.allocate(1, cols, 1, rows, 0.0f);
        const PointerWalk walk(cols, rows);

        // Pass 1: traces from the sources raise each cell once per source
        // above it, up to 2; a trace end becomes 5 and stops later traces.
        host().setStatusCaption("Running: Stream link classification (Pass 1 of 3)");
        for (int r = 1; r <= rows; ++r) {
            for (int c = 1; c <= cols; ++c) {
                std::size_t at = f.at(c, r);
                if (!f.isStream(at) || f.inflowCount(at) != 0) continue;
                cls(c, r) = 1.0f;
                int pc = c, pr = r;
                for (;;) {
                    const int prevC = pc, prevR = pr;
                    // A code that names no move ends the trace here.
                    if (!walk.step(p[at], at, pc, pr)) {
                        cls(pc, pr) = 5.0f;
                        ++n.outlets;
                        break;
                    }
                    if (!f.isStream(at)) {
                        cls(prevC, prevR) = 5.0f;
                        ++n.outlets;
                        break;
                    }
                    float& x = cls(pc, pr);
                    if (x >= 2.0f) break;
                    x += 1.0f;
                }
            }
            streamRowDone(r, rows);
        }

        // Pass 2: lengths by the pass-1 class, then the node classes.
        host().setStatusCaption("Running: Stream link classification (Pass 2 of 3)");
        for (int r = 1; r <= rows; ++r) {
            for (int c = 1; c <= cols; ++c) {
                const std::size_t at = f.at(c, r);
                if (!f.isStream(at)) continue;
                float& x = cls(c, r);
                if (x == 1.0f) n.exteriorLength += cell;
                if (x == 2.0f) n.interiorLength += cell;
                const int inflows = f.inflowCount(at);
                if (inflows > 1) {
                    x = 4.0f;
                    ++n.linkNodes;
                } else if (inflows == 0) {
                    x = 3.0f;
                    ++n.sources;
                }
            }
            streamRowDone(r, rows);
        }

        // Pass 3: an interior link begins right below each link node.
        host().setStatusCaption("Running: Stream link classification (Pass 3 of 3)");
        const float* s = f.stream.data();
        for (int r = 1; r <= rows; ++r) {
            for (int c = 1; c <= cols; ++c) {
                const std::size_t at = f.at(c, r);
                if (!f.isStream(at) || cls(c, r) != 2.0f) continue;
                for (int k = 0; k < 8; ++k) {
                    const std::size_t nb = at + off[k];
                    if (p[nb] == d8::inflowCode[k] && s[nb] == streamValue &&
                        cls(c + d8::dc[k], r + d8::dr[k]) == 4.0f)
                        ++n.interiorLinks;
                }
            }
            streamRowDone(r, rows);
        }

        if (!writeStreamResult("Stream classification", asciiDEM, cls, outputFile, rows, cols))
            return false;
        if (optStats) {
            host().setStatusCaption("Running: Stream classification (calculating stats)");
            host().showReport(reportCaption(asciiDEM), linkClassText(n));
        }
        return true;
    });
}

}  // namespace kuv
