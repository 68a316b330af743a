/*
 * Computes how an image window's view is scaled, sampled, placed and moved. planSampling chains
 * the first steps: viewScale gives pixels per cell, which yields the window's width in inches, and
 * samplingStep turns that into a step between cells. The four shifts share two helpers that handle
 * a single axis, fed with columns or rows. No state is kept here; moves change the caller's
 * ViewWindow in place.
 */
#include "display/view_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kuv {

ViewWindow fullExtent(int cols, int rows) {
    return ViewWindow{0, cols - 1, 0, rows - 1};
}

bool isFullExtent(const ViewWindow& v, int cols, int rows) {
    return v.startCol == 0 && v.startRow == 0 && v.endCol == cols - 1 && v.endRow == rows - 1;
}

double viewScale(int viewWidthCells, int viewHeightCells, const ViewArea& area,
                 float autoScalePercent, bool withStatusBar) {
    const double t = kTwipsPerPixel;
    double availH =
        area.mainHeight - area.toolbarHeight - (withStatusBar ? area.statusBarHeight : 0.0);
    double availW = area.mainWidth - area.panelWidth;
    double ratioH = (static_cast<double>(viewHeightCells) * t) / availH;
    double ratioW = (static_cast<double>(viewWidthCells) * t) / availW;
    double share = static_cast<double>(autoScalePercent) / 100.0;
    // The larger ratio marks the tighter side. A view of 1000 by 200 cells with 7500 twips free
    // each way has ratios 2 and 0.4, so 100 percent gives 0.5 pixels per cell.
    double scale = ratioH > ratioW ? share / ratioH : share / ratioW;
    // A main window with no room left: draw one pixel per cell.
    if (!std::isfinite(scale) || scale <= 0.0) scale = 1.0;
    return scale;
}

int samplingStep(int viewWidthCells, double windowInches, int displayResolution) {
    if (displayResolution <= 0) displayResolution = kDefaultDisplayResolution;
    if (viewWidthCells <= 1) return 1;
    double cellsPerInch = static_cast<double>(viewWidthCells) / windowInches;
    if (!(cellsPerInch > static_cast<double>(displayResolution))) return 1;
    double pixelsAcross = windowInches * static_cast<double>(displayResolution);
    double cellsPerPixel = static_cast<double>(viewWidthCells) / pixelsAcross;
    // A window 0 inches wide ends here with an infinite quotient, which must not reach the int
    // cast.
    if (!std::isfinite(cellsPerPixel)) return viewWidthCells;
    double step = std::nearbyint(cellsPerPixel);
    // Raises a value that was rounded down: 2000 cells on 960 pixels are 2.08 per pixel, rounded
    // to 2, then raised to 3.
    if (step < cellsPerPixel) step += 1.0;
    step = std::clamp(step, 1.0, static_cast<double>(viewWidthCells));
    return static_cast<int>(step);
}

SamplingPlan planSampling(int viewWidthCells, int viewHeightCells, float nonClientWidthPx,
                          const ViewArea& area, float autoScalePercent, int displayResolution) {
    SamplingPlan plan;
    double scale1 = viewScale(viewWidthCells, viewHeightCells, area, autoScalePercent, false);
    double windowPx = static_cast<double>(nonClientWidthPx) + scale1 * viewWidthCells;
    plan.windowInches = windowPx * kTwipsPerPixel / kTwipsPerInch;
    plan.cellsPerInch = static_cast<double>(viewWidthCells) / plan.windowInches;
    plan.step = samplingStep(viewWidthCells, plan.windowInches, displayResolution);
    plan.sampledCols = std::max(1, viewWidthCells / plan.step);
    // The step comes from the width alone, so a low view can have fewer rows than one step: 10
    // rows at step 12 still give 1.
    plan.sampledRows = std::max(1, viewHeightCells / plan.step);
    return plan;
}

void centredPosition(const ViewArea& area, double windowWidth, double windowHeight, double& left,
                     double& top) {
    left = (area.mainWidth - windowWidth - area.panelWidth) / 2.0 + area.panelWidth;
    top = area.mainHeight / 2.0 - windowHeight / 2.0 - 580.0 - area.statusBarHeight;
}

int navigationStep(int cells) {
    // 25 cells give 2.5, rounded to 2. A view of 5 cells or fewer gives 0 and does not move.
    return static_cast<int>(std::nearbyint(0.1 * static_cast<double>(cells)));
}

namespace {

// One axis of a shift by a tenth of the view: the moved-to edge stops at the
// image's edge, and the other edge keeps the view `span` cells wide.
void shiftBack(int& start, int& end, int span) {
    int s = navigationStep(span);
    start -= s;
    if (start < 0) start = 0;
    end -= s;
    // Restores the width after a clamp: 3 to 102 with span 100 becomes 0 to 92, then 0 to 99.
    if (end - start < span - 1) end = start + span - 1;
}

void shiftForward(int& start, int& end, int span, int count) {
    int s = navigationStep(span);
    end += s;
    if (end >= count) end = count - 1;
    start += s;
    // The mirror case: 95 to 194 of 200 cells becomes 105 to 199, then 100 to 199.
    if (end - start < span - 1) start = end - span + 1;
}

}  // namespace

void shiftLeft(ViewWindow& v, int viewWidthCells) {
    shiftBack(v.startCol, v.endCol, viewWidthCells);
}

void shiftRight(ViewWindow& v, int viewWidthCells, int cols) {
    shiftForward(v.startCol, v.endCol, viewWidthCells, cols);
}

void shiftUp(ViewWindow& v, int viewHeightCells) {
    shiftBack(v.startRow, v.endRow, viewHeightCells);
}

void shiftDown(ViewWindow& v, int viewHeightCells, int rows) {
    shiftForward(v.startRow, v.endRow, viewHeightCells, rows);
}

void widenView(ViewWindow& v, int cols, int rows) {
    // Sides are clamped separately, so the view may lose its centre: columns 5 to 50 of 60 become
    // 0 to 59.
    v.startCol = std::max(0, v.startCol - 20);
    v.startRow = std::max(0, v.startRow - 20);
    v.endCol = std::min(cols - 1, v.endCol + 20);
    v.endRow = std::min(rows - 1, v.endRow + 20);
}

}  // namespace kuv
