#pragma once
// The vector overlay layers of an image window: nine parallel text lists in
// its ImageWindowState, item i of each describing layer i. Every change of
// the lists goes through these operations, which keep them consistent: the
// first six always hold one item per layer; the legend names may lag behind
// by the layers added since the last redraw (which completes them); the
// legend colours and kinds describe the layers as last drawn.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "display/image_window_state.h"

namespace kuv {

// The panel's overlay-list item of a window without layers.
inline constexpr const char* kNoLayersItem = "yes | (none)";

// What adding a layer appends to the first six lists.
struct NewLayer {
    std::string vectorPath;   // full path of the .vtr
    std::string palettePath;  // full path of the .plt
    std::string lineWidth;    // "1".."5", or empty when the width was no number
    std::string pointSize;    // "0.5", "1", ...
    bool fill = false;
};

std::size_t layerCount(const ImageWindowState& st);

// Appends one item to listVecOverlay, listPalette, listLineWidth,
// listVisible ("true"), listPointSize and listFill ("true"/"false").
void appendLayer(ImageWindowState& st, const NewLayer& layer);

// A layer's default legend name: the file name without its folder and
// without its last four characters (the extension).
std::string layerShortName(const std::string& path);

// Layer i's legend name: appended when listLegName has no item i (the lists
// lag by the layers added since the last redraw), or replaced when empty.
void completeLegendName(ImageWindowState& st, std::size_t i);

// Removes layer i from all nine lists (lists shorter than i + 1 lose
// nothing). False when there is no layer i.
bool removeLayer(ImageWindowState& st, std::size_t i);

// Exchanges layers i and j (neighbours) in all nine lists. False when either
// is no layer or they are not neighbours.
bool exchangeLayers(ImageWindowState& st, std::size_t i, std::size_t j);

// The panel's overlay-list item of a layer: "yes | " when visible (its
// listVisible item is exactly "true"), else "no  | ", then the short name
// when the file lies directly in the working directory, else the full path.
std::string overlayListItem(const std::string& vectorPath, const std::string& visible,
                            const std::filesystem::path& workingDirectory);

// The whole overlay list of a window, in layer order; the single item
// kNoLayersItem for a window without layers.
std::vector<std::string> overlayListItems(const ImageWindowState& st,
                                          const std::filesystem::path& workingDirectory);

}  // namespace kuv
