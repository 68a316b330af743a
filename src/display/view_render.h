#pragma once
// Rendering a view of an image into a bitmap: reading the sampled cells
// (only what is drawn, and nothing again while the file and the view are
// unchanged), reading the hillshade of those cells, and colouring them.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "display/colour_mapping.h"
#include "display/image_data.h"
#include "display/view_geometry.h"
#include "raster/grid.h"

namespace kuv {

// What one render draws and how.
struct RenderInput {
    std::filesystem::path dataPath;
    int cols = 0;
    int rows = 0;
    // First cell of the view and the sampling of this render.
    int startCol = 0;
    int startRow = 0;
    int step = 1;
    int sampledCols = 0;
    int sampledRows = 0;
    // Colouring.
    ColourMapping mapping = ColourMapping::Scaled;
    float min = 0.0f;
    float max = 0.0f;
    const PaletteColours* palette = nullptr;
    int n = 0;
    // Hillshade cache of the base (used by the shaded mappings).
    std::filesystem::path shadeCachePath;
};

enum class RenderStatus { Ok, DataReadFailed, ShadeReadFailed };

// What building a missing hillshade cache gave.
enum class ShadeBuild { Built, Refused };

// Keeps the cells and shades of the last render of one window.
class ViewRenderer {
  public:
    // Reads what the view needs (unless it is still current) and colours it
    // into `dib`. When the shades cannot be read, `buildShades` is asked to
    // build the cache and the read is tried once more; a refusal renders
    // without shading (`shadingDropped` is then set).
    RenderStatus render(const RenderInput& in, Dib& dib,
                        const std::function<ShadeBuild()>& buildShades = {});

    // The values of the last render, indexed (column, row) from the view's
    // first cell: element (startCol + i, startRow + j) holds cell
    // (startCol + i·step, startRow + j·step).
    const Grid<float>& viewGrid() const { return viewGrid_; }
    int step() const { return step_; }
    bool shadingDropped() const { return shadingDropped_; }
    // Bytes read from data files and caches so far (for tests and benchmarks).
    std::uint64_t bytesRead() const { return bytesRead_; }
    // Forgets the cells and shades read (the next render reads again).
    void clear();

  private:
    bool readValues(const RenderInput& in);
    bool readShades(const RenderInput& in);

    Grid<float> viewGrid_;
    int step_ = 1;
    FileStamp dataStamp_;
    bool valuesValid_ = false;
    std::vector<std::uint8_t> shades_;
    std::filesystem::path shadePath_;
    FileStamp shadeStamp_;
    int shadeStartCol_ = 0, shadeStartRow_ = 0, shadeStep_ = 0, shadeCols_ = 0, shadeRows_ = 0;
    bool shadesValid_ = false;
    bool shadingDropped_ = false;
    std::uint64_t bytesRead_ = 0;
};

}  // namespace kuv
