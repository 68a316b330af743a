#pragma once
// The arithmetic of an image window's view: how many cells a render draws
// (sub-sampling), how large the window becomes, where it is centred, and the
// moves of the navigation commands.

#include <cstdint>

namespace kuv {

// The view window in cells: 0-based, inclusive bounds.
struct ViewWindow {
    int startCol = 0;
    int endCol = 0;
    int startRow = 0;
    int endRow = 0;

    int widthCells() const {
        return (endCol > startCol ? endCol - startCol : startCol - endCol) + 1;
    }
    int heightCells() const {
        return (endRow > startRow ? endRow - startRow : startRow - endRow) + 1;
    }
    bool operator==(const ViewWindow&) const = default;
};

ViewWindow fullExtent(int cols, int rows);
bool isFullExtent(const ViewWindow& v, int cols, int rows);

// What the main window offers an image window, in twips: its outer width
// and height, the heights of the toolbar strip and the status bar, and the
// width of the attributes panel at its left.
struct ViewArea {
    double mainWidth = 0.0;
    double mainHeight = 0.0;
    double toolbarHeight = 0.0;
    double statusBarHeight = 0.0;
    double panelWidth = 0.0;
};

inline constexpr double kTwipsPerPixel = 15.0;
inline constexpr double kTwipsPerInch = 1440.0;
// The display resolution used when the setting holds 0 or less.
inline constexpr int kDefaultDisplayResolution = 96;

// The sampling decision of one render.
struct SamplingPlan {
    int step = 1;
    int sampledCols = 0;
    int sampledRows = 0;
    double windowInches = 0.0;
    double cellsPerInch = 0.0;
};

// The screen scale of a view in pixels per cell: the auto-scale share of
// the larger of the two ratios view size / available size. With
// `withStatusBar` the available height also loses the status bar (the
// sizing scale); without it, the first scale used to decide the sampling.
double viewScale(int viewWidthCells, int viewHeightCells, const ViewArea& area,
                 float autoScalePercent, bool withStatusBar);

// The sampling step for a view `viewWidthCells` wide in a window
// `windowInches` wide: 1 while the cells per inch do not exceed the display
// resolution, otherwise the ceiling of the cells per pixel. Never below 1
// nor above the view width; a resolution of 0 or less counts as 96.
int samplingStep(int viewWidthCells, double windowInches, int displayResolution);

// The whole decision: the window's width in inches from the first scale and
// the border width, the step, and the sampled columns and rows (view size
// \ step, at least 1 each).
SamplingPlan planSampling(int viewWidthCells, int viewHeightCells, float nonClientWidthPx,
                          const ViewArea& area, float autoScalePercent, int displayResolution);

// The window's top-left corner when it is centred right of the attributes
// panel (twips): Left = (mainWidth - width - panelWidth) / 2 + panelWidth,
// Top = mainHeight / 2 - height / 2 - 580 - statusBarHeight.
void centredPosition(const ViewArea& area, double windowWidth, double windowHeight, double& left,
                     double& top);

// Navigation: the shift of a view `cells` wide or high, Round(0.1 × cells)
// with halves to even.
int navigationStep(int cells);
// The four shifts keep the view's size as of the last render
// (viewWidthCells, viewHeightCells) when a clamp at an edge applies.
void shiftLeft(ViewWindow& v, int viewWidthCells);
void shiftRight(ViewWindow& v, int viewWidthCells, int cols);
void shiftUp(ViewWindow& v, int viewHeightCells);
void shiftDown(ViewWindow& v, int viewHeightCells, int rows);
// Zoom out: 20 cells more on every side, each side clamped to the image.
void widenView(ViewWindow& v, int cols, int rows);

}  // namespace kuv
