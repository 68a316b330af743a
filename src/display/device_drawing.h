#pragma once
// Drawing an image window onto a device (printer page, metafile, picture):
// always the whole image, then the window's visible vector layers, its grid
// and its scale-bar box with bar and ticks; never a legend or any text.
//
// Every element is placed through one mapping, the screen's: a map point
// (X, Y) lies u = cols·(X − minX)/W cells from the image's left edge and
// w = rows·(1 − (Y − minY)/H) cells from its top edge, and lands on the
// device at devX(u) = nearest(offsetX + scale·u), devY(w) likewise, nearest
// taking halves to the even neighbour.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "display/annotation_geometry.h"
#include "display/draw_device.h"
#include "display/image_window_state.h"
#include "display/palette.h"

namespace kuv {

class LayerCache;

// What getRowsCols gives: the whole image (the view start is not used).
struct WindowGeometry {
    int rows = 0, cols = 0;
    double east = 0, west = 0, north = 0, south = 0;
    double cellSize = 0;
    MapExtent extent() const;
};

// A box in window units (cells; the window's left edge at its first shown
// column − 0.5, its top edge at its first shown row − 0.5).
struct WindowBox {
    double left = 0, top = 0, width = 0, height = 0;
};

// A Qt-free view of one image window, as the device drawing reads it.
class DeviceWindow {
  public:
    virtual ~DeviceWindow() = default;
    virtual const ImageWindowState& state() const = 0;
    // The scale-bar box where it stands on screen.
    virtual WindowBox scaleBarBox() const = 0;
    // The number of columns the window shows.
    virtual double scaleWidth() const = 0;
    // The whole-image picture by strips: begin once (false after its
    // message), then any band of rows in the bitmap's order (memory row 0
    // the band's southern row).
    virtual bool beginPicture() = 0;
    virtual bool pictureRows(int r0, int r1, std::uint8_t* bytes, std::size_t stride) = 0;
    // Loads a palette file into `matPalette`; returns the highest index n
    // (0 after the loader's message).
    virtual int createPalette(PaletteColours& matPalette, const std::string& path) = 0;
    // Layer j's palette entry becomes `path` (the default vector palette
    // that stood in for a missing one).
    virtual void setLayerPalette(std::size_t j, const std::string& path) = 0;
    // Opens the settings dialog (at 100, 100 twips) without waiting.
    virtual void openSettingsDialog() = 0;
    // The drawing turns to layer j (its palette is resolved and read next).
    virtual void layerStarting(std::size_t) {}
    // Layer j's palette and the default vector palette are both missing:
    // "Default palette not located" and the settings dialog, at once.
    virtual void paletteNotLocated(std::size_t j);
    // Layer j's file is damaged at `offset`: the reader's warning, at once.
    virtual void layerFileDamaged(std::size_t j, const std::filesystem::path& path,
                                  std::uint64_t offset);
};

// The one mapping from map coordinates and cell units to the device.
struct DeviceMapping {
    MapExtent extent;
    int cols = 0, rows = 0;
    double scale = 1, offsetX = 0, offsetY = 0;
    // The vertical scale where it differs from the horizontal one (a
    // screen picture whose size was rounded to whole pixels); 0: `scale`.
    double scaleY = 0;
    double verticalScale() const { return scaleY > 0 ? scaleY : scale; }

    // Cells from the image's left and top edges of the map point (x, y).
    double u(double x) const;
    double w(double y) const;
    // The device coordinate of a position in cells, rounded half to even
    // (and kept inside the range of int).
    int devX(double cellsFromLeft) const;
    int devY(double cellsFromTop) const;
};

// Nearest whole number, halves to even, kept within ±2^30.
int deviceRound(double v);

// The palette index of a feature value on a layer with the value range
// lo..hi and highest palette index n: nearest(n·(v − lo)/(hi − lo)), 0 when
// negative or not a number, n when above.
int featureColourIndex(double value, double lo, double hi, int n);

// The pen width of a feature on a layer whose width entry is "use values":
// 5·(v − lo)/(hi − lo) + 1 rounded half to even, limited to 1..6.
int useValuesWidth(double value, double lo, double hi);

// A layer's width entry as a whole number 0..255 (rounded half to even); an
// empty entry, one that is no number or one outside 0..255 counts as 1. "use
// values" is not a width (see useValuesWidth).
int layerLineWidth(const std::string& entry);
bool isUseValuesWidth(const std::string& entry);
// A layer's point size; 1 when the entry is no number.
double layerPointSize(const std::string& entry);

// Reads a vector layer's palette into `table` without a message: the
// colours as far as its rows read (a line with fewer than two TABs ends the
// palette there). Returns the highest index of the rows read (0 when none
// was), or no value when the file cannot be opened.
std::optional<int> readLayerPalette(const std::filesystem::path& path, PaletteColours& table);

// Line 5 of KUV_settings, read whole: the default vector palette. No value
// when the file cannot be opened or ends before line 5.
std::optional<std::string> settingsVectorPalette(const std::filesystem::path& programFolder);

// Resolves layer j's palette: the entry when its file exists, otherwise the
// default vector palette of the settings (written back into the window);
// the window's paletteNotLocated when the settings file or that palette is
// missing, at most once while `warned` is false (it is then set). Returns
// the path to load.
std::string resolveLayerPalette(DeviceWindow& window, std::size_t j, bool& warned);

// How the layers are drawn on one kind of output.
struct LayerDrawOptions {
    // A point symbol's radius is this factor times the layer's point size,
    // in cells, or with `radiusInDeviceUnits` in device units around the
    // vertex's rounded device position.
    double pointRadiusFactor = 2;
    bool radiusInDeviceUnits = false;
    // Keep the features to the image (points strictly inside the first and
    // last cells, segments ending on the image, polygons clamped to it), as
    // on paper; the screen draws them whole and its picture clips them.
    bool clipToImage = true;
    // One palette warning for the whole call; otherwise the window is told
    // of each layer (and keeps its own memory of what it has shown).
    bool warnOncePerCall = true;
    // Parsed layers kept between calls (the screen's); null: every layer is
    // read from its file as it is drawn.
    LayerCache* cache = nullptr;
};

// The mapping of an image window's picture on screen: its cellToPixel
// transform, x' = sx·c + dx and y' = sy·r + dy with the centre of cell
// (c, r) at (c, r) and the view's first column and row at the picture's
// left and top edges.
DeviceMapping screenLayerMapping(const ImageWindowState& st, double sx, double sy, double dx,
                                 double dy);

// The options of the screen's layer drawing: point radius 2 × size pixels,
// nothing clipped, every layer's palette warning told to the window.
LayerDrawOptions screenLayerOptions();

// The legend colour and kind of a layer as drawn: those of its last feature.
struct LayerDrawn {
    bool drawn = false;  // a feature was drawn (a hidden layer draws none)
    DeviceColour colour;
    std::string kind;  // "point", "line" or "poly"
};

// The legend colour as listLegClr holds it: red + 256 green + 65536 blue.
std::string legendColourText(DeviceColour colour);

// The window's vector layers in list order, through `mapping`: each
// layer's palette resolved (also for a hidden layer), then the visible
// layers' features: points as ellipses of radius pointRadiusFactor × the
// layer's point size (cells), lines as moves and segments, polygons filled,
// each feature with its own pen (and brush) created, selected, restored and
// deleted. A damaged layer file ends that layer after the features before
// the damage, with the reader's warning; a missing one draws nothing.
// `warned` is the palette warning's once-per-command flag.
void drawWindowLayers(DeviceWindow& window, DrawDevice& device, const DeviceMapping& mapping,
                      double pointRadiusFactor, bool& warned);
// The same with the options of one output; `drawn` (when given) receives
// one entry per layer.
void drawWindowLayers(DeviceWindow& window, DrawDevice& device, const DeviceMapping& mapping,
                      const LayerDrawOptions& options, bool& warned,
                      std::vector<LayerDrawn>* drawn = nullptr);

// Draws the window. `pointRadiusFactor` times a layer's point size is a
// point symbol's radius in cells; `boxAsRectangle` draws the scale-bar box
// as one rectangle instead of a polygon. False when the bitmap could not be
// made or transferred: nothing further was drawn.
bool drawWindowOnDevice(DeviceWindow& window, DrawDevice& device, const WindowGeometry& geometry,
                        double deviceScale, double deviceOffsetX, double deviceOffsetY,
                        double pointRadiusFactor, bool boxAsRectangle);

}  // namespace kuv
