#pragma once
// The arithmetic of the chart window: the caller's user coordinate system,
// the bars drawn by drawBars and the read-out of the bar under the mouse.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

// A user coordinate system over a drawing area: the user coordinates of its
// left and top edges and its width and height in user units (a negative
// height makes y grow upwards).
struct UserScale {
    double left = 0;
    double top = 0;
    double width = 1;
    double height = 1;
};

struct ChartPoint {
    double x = 0;
    double y = 0;
};

// The position, in pixels from the top-left corner of an area of
// widthPx × heightPx pixels, of the user point (x, y), and back.
ChartPoint userToPixel(const UserScale& s, double widthPx, double heightPx, double x, double y);
ChartPoint pixelToUser(const UserScale& s, double widthPx, double heightPx, double px, double py);

// What drawBars keeps for the read-out.
struct BarChartState {
    int numBins = 0;
    double lowLimit = 0;
    double barInt = 1;
    std::int32_t maxBin = 0;
    std::vector<std::int32_t> counts;  // counts[i - 1] is the count of bar i
};

// The state of a drawBars call; counts beyond those given are taken as 0.
BarChartState makeBarChartState(int numBins, double lowLimit, double barInt, double maxBin,
                                const std::vector<std::int32_t>& counts);

// Bar i (from 1) spans x from lowLimit + barInt·(i − 1) to lowLimit + barInt·i
// and y from the base line maxBin to maxBin − count.
struct BarBox {
    double left = 0;
    double right = 0;
    double base = 0;
    double top = 0;
};
std::vector<BarBox> barBoxes(int numBins, double lowLimit, double barInt, double maxBin,
                             const std::vector<std::int32_t>& counts);

// Only charts whose caption contains "Image Histogram" have the read-out.
bool chartHasReadOut(std::string_view caption);

// The bar read out at user x: (x − lowLimit) / barInt rounded half to even,
// when it lies strictly between 0 and numBins (the last bar is never read).
std::optional<int> readOutBin(const BarChartState& s, double x);

// "value: count cells" for a read-out bin, the value being lowLimit + barInt·bin.
std::string readOutText(const BarChartState& s, int bin);

// A number in plain decimal form without trailing zeros ("12.5", "20"), with
// at most seven significant digits (exponent form for very large or small
// magnitudes, "1.234568E+07").
std::string chartNumberText(double value);

}  // namespace kuv
