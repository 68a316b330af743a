// Channel link classification: exterior and interior links, source, link
// and outlet nodes, with the key and network statistics report.

#include <cstdio>
#include <string>

#include "host/host.h"
#include "hydrology/run_stream_cell_frame.h"
#include "hydrology/stream_cell_grids.h"
#include "hydrology/stream_network_analysis.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

// One decimal, so 12.34 gives "12.3 m". The buffer holds even the largest float, which needs 39
// digits before the point.
std::string metres(float v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f m", static_cast<double>(v));
    return buf;
}

}  // namespace

// Builds the whole report from the counters alone, so it needs neither the frame nor the class
// grid. A tab separates each label from its value.
std::string linkClassText(const LinkClassCounts& n) {
    // A network without links of a kind gives a mean of 0 instead of a division by zero, which
    // would print as not a number. 100 m over 4 links gives 25.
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
    // n.sources is used three times: as the number of exterior links, as the divisor of their mean
    // length and as the number of source nodes.
    line("Exterior Links:                        \t" + std::to_string(n.sources));
    line("Total Length of Exterior Links:  \t" + metres(n.exteriorLength));
    line("Average Exterior Link Length:    \t" + metres(mean(n.exteriorLength, n.sources)));
    line("Interior Links:                        \t" + std::to_string(n.interiorLinks));
    line("Total Length of Interior Links:  \t" + metres(n.interiorLength));
    line("Average Interior Link Length:    \t" + metres(mean(n.interiorLength, n.interiorLinks)));
    line("Source Nodes:                          \t" + std::to_string(n.sources));
    line("Link Nodes:                            \t" + std::to_string(n.linkNodes));
    // Added without the line helper, so the text does not end in a line break.
    t += "Outlet Nodes:                            \t" + std::to_string(n.outlets);
    return t;
}

// Reads the frame, classes the cells, writes the image and, with optStats, shows the report. The
// first step that fails ends the run with false.
bool streamLinkClass(const fs::path& asciiDEM, const fs::path& streamFile, fs::path& outputFile,
                     float streamValue, bool optStats, float conversionFactor) {
    return withMemoryGuard([&] {
        StreamCellFrame f;
        if (!readStreamCellFrame("Stream link classification", asciiDEM, streamFile,
                                 conversionFactor, streamValue, f))
            return false;
        LinkClassCounts n;
        // n is filled while the grid is made, so the report needs no second pass over the cells.
        const BorderedGrid cls = linkClassGrid(f, streamCellHooks(), n);
        if (!writeStreamResult("Stream classification", {asciiDEM, f.dem}, cls, outputFile, f.rows,
                               f.cols))
            return false;
        // Reached only after the image is written; a failed write therefore shows no statistics.
        if (optStats) {
            host().setStatusCaption("Running: Stream classification (calculating stats)");
            host().showReport(reportCaption(asciiDEM), linkClassText(n));
        }
        return true;
    });
}

}  // namespace kuv
