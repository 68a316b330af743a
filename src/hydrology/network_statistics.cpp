// The text of the network statistics report.

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "hydrology/stream_network_analysis.h"

namespace kuv {

namespace {

constexpr const char* kCrLf = "\r\n";

// Fixed-point text with `decimals` places, at least one digit before the
// point, no grouping.
std::string fixed(float v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(v));
    return buf;
}

// The shortest decimal text that reads back as v.
std::string shortest(float v) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

}  // namespace

std::string networkStatisticsText(const std::vector<ClassStatistics>& table, bool withRatios) {
    std::string text = "Network Statistics";
    text += kCrLf;
    text += kCrLf;
    text += "Order\tNum of Channels\tTot Channel Len\tAvg Channel Len";
    if (withRatios) text += "\tBifurcation Ratio\tLength Ratio";
    text += kCrLf;
    const auto mean = [](const ClassStatistics& s) {
        return s.channels != 0.0f ? s.length / s.channels : 0.0f;
    };
    for (std::size_t i = 0; i < table.size(); ++i) {
        const ClassStatistics& s = table[i];
        text += std::to_string(i + 1) + "\t" + shortest(s.channels) + "\t\t" + fixed(s.length, 1) +
                "\t\t" + fixed(mean(s), 1);
        if (withRatios) {
            const bool last = i + 1 == table.size();
            const ClassStatistics* below = last ? nullptr : &table[i + 1];
            // Every order has a channel, so only the last row lacks ratios.
            if (last || below->channels == 0.0f || s.channels == 0.0f || mean(*below) == 0.0f) {
                text += "\t\tNo Data\t\tNo Data";
            } else {
                text += "\t\t" + fixed(s.channels / below->channels, 3) + "\t\t" +
                        fixed(mean(s) / mean(*below), 3);
            }
        }
        text += kCrLf;
    }
    return text;
}

}  // namespace kuv
