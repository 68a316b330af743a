#pragma once
// The state of one image window, by the names other windows use to read
// and write it: the values of its hidden controls and their tags, and the
// window's own variables.

#include <string>
#include <vector>

#include "display/palette.h"
#include "display/view_geometry.h"
#include "raster/image_header.h"

namespace kuv {

struct ImageWindowState {
    // Hidden controls (value, then tag).
    std::string txtName;           // full path of the image header
    std::string txtPalette;        // palette name in the palettes folder, or a full .plt path
    std::string txtMinVal;         // display minimum, text of a single
    std::string txtMaxVal;         // display maximum
    int chkAutoscale = 1;          // 1: palette stretched between minimum and maximum
    std::string chkAutoscaleTag;   // "pan" while pan mode is on
    int chkEqualize = 0;           // 1: histogram equalisation
    int chkHS = 0;                 // 1: hillshading
    std::string chkHSTag;          // grid shown: "1"
    int chkScalebar = 0;           // 1: scale bar shown
    std::string chkScalebarTag;    // grid spacing
    std::string shpZoomTag;        // header path of the hillshade base; empty: none
    std::string lblUnitsTag;       // scale-bar length
    std::string lblZeroTag;        // scale-bar divisions
    std::string lblMaxTag;         // scale-bar units
    std::string Line1Tag;          // scale-bar corner "1".."4"
    std::string listFillTag;       // grid origin x
    std::string listPointSizeTag;  // grid origin y
    std::string listVisibleTag;    // grid colour
    std::string Picture1Tag;       // pixelsPerCell of the last render, as text
    // Per vector layer, parallel lists.
    std::vector<std::string> listVecOverlay, listPalette, listVisible, listLineWidth, listPointSize,
        listFill, listLegName, listLegClr, listVecType;
    // The selected layer: the legend's highlight, what "Remove Vector" takes
    // and where an attributes dialog opens. Every overlay redraw selects 0.
    int selectedLayer = 0;

    // The image from its header.
    double north = 0, south = 0, east = 0, west = 0;
    float gridRes = 0;
    int rows = 0, cols = 0;
    // The view window (0-based, inclusive) and the size of the last render.
    int viewStartCol = 0, viewStartRow = 0, viewEndCol = 0, viewEndRow = 0;
    int viewWidthCells = 0, viewHeightCells = 0;
    float nonClientWidthPx = 0, nonClientHeightPx = 0;
    PaletteColours paletteColours;
    int paletteMaxIndex = 0;
    int paletteLastIndex = 0;
    bool autoscaleOn = true;
    bool programSizing = false;
    bool firstRender = false;
    int wasMinimised = 0;
    bool digitizeOutlets = false;
    bool leftButtonDown = false;
    // This window shows a zoomed view (navigation and zoom out act on it).
    bool zoomed = false;

    // Takes the image's size, extent and resolution from its header.
    void takeHeader(const ImageHeader& hd) {
        cols = hd.cols;
        rows = hd.rows;
        north = hd.north;
        south = hd.south;
        east = hd.east;
        west = hd.west;
        gridRes = hd.gridRes;
    }

    ViewWindow view() const { return {viewStartCol, viewEndCol, viewStartRow, viewEndRow}; }
    void setView(const ViewWindow& v) {
        viewStartCol = v.startCol;
        viewEndCol = v.endCol;
        viewStartRow = v.startRow;
        viewEndRow = v.endRow;
    }
};

}  // namespace kuv
