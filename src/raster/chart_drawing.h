#pragma once
// A chart described without widgets, so that analysis code can show one:
// the window's caption and size, its user coordinate system and what is
// drawn on it, in order. The interface registers the opener that turns a
// drawing into a chart window; with none registered a chart goes nowhere.

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "raster/chart_scale.h"

namespace kuv {

struct ChartColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

struct ChartDrawing {
    struct Line {
        double x1, y1, x2, y2;
        ChartColour colour;
    };
    struct Box {
        double x1, y1, x2, y2;
        ChartColour colour;
        bool filled = false;
    };
    struct Text {
        double x, y;  // user position of the text's top-left corner
        std::string text;
        ChartColour colour;
        double fontSize = 0;  // in points; 0 keeps the window's font size
        bool bold = false;
    };
    struct Bars {
        int numBins;
        double lowLimit;
        double barInt;
        double maxBin;
        std::vector<std::int32_t> counts;  // counts[i - 1] is the count of bar i
    };
    // Straight segments through the points in order, `width` pixels wide
    // (at least 1); neither closed nor filled.
    struct Polyline {
        std::vector<ChartPoint> points;
        ChartColour colour;
        int width = 1;
    };
    // A circle of `radiusPx` pixels around a user point, filled with its
    // outline colour.
    struct Circle {
        double x, y;
        double radiusPx;
        ChartColour colour;
    };
    using Item = std::variant<Line, Box, Text, Bars, Polyline, Circle>;

    std::string caption = "Chart";
    int widthTwips = 7350;
    int heightTwips = 5295;
    UserScale scale;
    std::vector<Item> items;

    void line(double x1, double y1, double x2, double y2, ChartColour c = {}) {
        items.emplace_back(Line{x1, y1, x2, y2, c});
    }
    void box(double x1, double y1, double x2, double y2, ChartColour c = {}, bool filled = false) {
        items.emplace_back(Box{x1, y1, x2, y2, c, filled});
    }
    void text(double x, double y, std::string t, ChartColour c = {}, double fontSize = 0,
              bool bold = false) {
        items.emplace_back(Text{x, y, std::move(t), c, fontSize, bold});
    }
    void polyline(std::vector<ChartPoint> points, ChartColour c, int width) {
        items.emplace_back(Polyline{std::move(points), c, width});
    }
    void circle(double x, double y, double radiusPx, ChartColour c) {
        items.emplace_back(Circle{x, y, radiusPx, c});
    }
    void bars(int numBins, double lowLimit, double barInt, double maxBin,
              std::vector<std::int32_t> counts) {
        items.emplace_back(Bars{numBins, lowLimit, barInt, maxBin, std::move(counts)});
    }
};

using ChartOpener = std::function<void(const ChartDrawing&)>;
void setChartOpener(ChartOpener opener);
// Opens a chart window with the drawing (nothing happens without an opener).
void showChart(const ChartDrawing& drawing);

}  // namespace kuv
