/*
 * Holds one opener for the whole process and passes drawings to it; setting an empty function
 * stops charts showing.
 */
#include "raster/chart_drawing.h"

namespace kuv {

namespace {
ChartOpener& opener() {
    static ChartOpener instance;
    return instance;
}
}  // namespace

void setChartOpener(ChartOpener o) {
    opener() = std::move(o);
}

void showChart(const ChartDrawing& drawing) {
    if (opener()) opener()(drawing);
}

}  // namespace kuv
