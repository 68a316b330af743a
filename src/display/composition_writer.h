#pragma once
// Writing a display composition file (".kvc") from an image window's state,
// and saving the cells of a window's view as a new image.

#include <filesystem>
#include <string>

#include "display/image_window_state.h"
#include "display/view_geometry.h"

namespace kuv {

// `path` relative to `folder` when it lies inside it (a whole-component
// prefix test), otherwise `path` unchanged.
std::string relativeIfInside(const std::string& path, const std::filesystem::path& folder);

// The composition text: 19 CR LF lines, and with layers 7 more lines of
// TAB-terminated items. The image and layer paths are written relative to
// the working directory, the layer palettes relative to the palettes
// folder, when they lie inside them; everything else as the window holds it.
std::string compositionText(const ImageWindowState& s,
                            const std::filesystem::path& workingDirectory,
                            const std::filesystem::path& palettesFolder);

// Writes the composition of `s` under the typed name (no folder: the
// working directory; ".kvc" appended unless present), replacing a file of
// that name. Reports a failure through the host; true when written.
bool saveComposition(const ImageWindowState& s, const std::string& typedName);

// The edges of a view of an image: west is always the smaller x; north and
// south keep the order the header has.
struct CropEdges {
    double north = 0, south = 0, east = 0, west = 0;
};
CropEdges cropEdges(double north, double south, double east, double west, int cols, int rows,
                    const ViewWindow& view);

// Saves the cells of `view` of the image `headerPath` as a new image under
// the typed name (no folder: the working directory; ".dep" appended unless
// present): only the view's rows are read, the range comes from the data,
// the pair is written under temporary names and renamed into place. The
// view is clipped to the image. Reports failures through the host; true
// when written.
bool saveViewAsImage(const std::filesystem::path& headerPath, const ViewWindow& view,
                     const std::string& typedName);

// The new image's header text (nine CR LF lines, keys padded to 12 characters).
std::string newImageHeader(float min, float max, const CropEdges& e, int cols, int rows);

}  // namespace kuv
