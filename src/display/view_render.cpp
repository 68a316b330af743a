/*
 * Draws a view in three steps: render gets the sampled values, then the shades if the mapping
 * needs them, and then colours both into the bitmap. readValues and readShades each keep their
 * last result with the file stamp and the view it belongs to, and return at once while these still
 * match. A failed read leaves its cache marked invalid, so the next render tries again.
 */
#include "display/view_render.h"

namespace kuv {

// Swapping in no new data, this only drops the cells and shades; the stamps stay but count for
// nothing once the valid flags are false. The byte count runs on.
void ViewRenderer::clear() {
    viewGrid_.release();
    valuesValid_ = false;
    shades_.clear();
    shades_.shrink_to_fit();
    shadesValid_ = false;
}

bool ViewRenderer::readValues(const RenderInput& in) {
    const int c0 = in.startCol, r0 = in.startRow;
    const int sc = in.sampledCols, sr = in.sampledRows;
    FileStamp now = stampOf(in.dataPath);
    // A negative stamp size never counts as current, even if it equals the kept stamp.
    if (valuesValid_ && now.size >= 0 && now == dataStamp_ && step_ == in.step &&
        viewGrid_.colLo() == c0 && viewGrid_.rowLo() == r0 && viewGrid_.width() == sc &&
        viewGrid_.height() == sr)
        return true;
    // Cleared before the read, so that a failure on the way out cannot leave the old cells marked
    // as current.
    valuesValid_ = false;
    ImageDataFile file;
    if (!file.open(in.dataPath, in.cols, in.rows)) return false;
    Grid<float> grid(c0, c0 + sc - 1, r0, r0 + sr - 1, 0.0f);
    if (!file.readSampled(c0, r0, in.step, sc, sr, grid.data())) return false;
    // Counts the span from the first to the last sampled cell of each row, not just the samples: 5
    // samples at step 4 span 17 cells, or 68 bytes.
    bytesRead_ += static_cast<std::uint64_t>(sr) *
                  static_cast<std::uint64_t>(in.step == 1 ? sc : (sc - 1) * in.step + 1) * 4u;
    viewGrid_ = std::move(grid);
    step_ = in.step;
    dataStamp_ = file.stamp();
    valuesValid_ = true;
    return true;
}

bool ViewRenderer::readShades(const RenderInput& in) {
    FileStamp now = stampOf(in.shadeCachePath);
    // The view and the path are kept apart from those of the values, because an unshaded render
    // moves the values on without touching the shades.
    if (shadesValid_ && now.size >= 0 && now == shadeStamp_ && shadePath_ == in.shadeCachePath &&
        shadeStartCol_ == in.startCol && shadeStartRow_ == in.startRow && shadeStep_ == in.step &&
        shadeCols_ == in.sampledCols && shadeRows_ == in.sampledRows)
        return true;
    shadesValid_ = false;
    CellFile file;
    if (!file.open(in.shadeCachePath, in.cols, in.rows, 1, true)) return false;
    std::vector<std::uint8_t> shades(static_cast<std::size_t>(in.sampledCols) *
                                     static_cast<std::size_t>(in.sampledRows));
    if (!readSampledBytes(file, in.startCol, in.startRow, in.step, in.sampledCols, in.sampledRows,
                          shades.data()))
        return false;
    bytesRead_ += static_cast<std::uint64_t>(in.sampledRows) *
                  static_cast<std::uint64_t>(in.step == 1 ? in.sampledCols
                                                          : (in.sampledCols - 1) * in.step + 1);
    shades_ = std::move(shades);
    shadePath_ = in.shadeCachePath;
    shadeStamp_ = file.stamp();
    shadeStartCol_ = in.startCol;
    shadeStartRow_ = in.startRow;
    shadeStep_ = in.step;
    shadeCols_ = in.sampledCols;
    shadeRows_ = in.sampledRows;
    shadesValid_ = true;
    return true;
}

RenderStatus ViewRenderer::render(const RenderInput& in, Dib& dib,
                                  const std::function<ShadeBuild()>& buildShades) {
    shadingDropped_ = false;
    if (in.sampledCols < 1 || in.sampledRows < 1 || in.palette == nullptr)
        return RenderStatus::DataReadFailed;
    if (!readValues(in)) return RenderStatus::DataReadFailed;
    ColourMapping mapping = in.mapping;
    const std::uint8_t* shades = nullptr;
    if (isShaded(mapping)) {
        bool ok = readShades(in);
        if (!ok && buildShades) {
            // buildShades runs at most once per render. After a refusal the shades are not read
            // again; after a build, a second failed read ends the render.
            if (buildShades() == ShadeBuild::Refused) {
                shadingDropped_ = true;
            } else {
                ok = readShades(in);
            }
        }
        if (shadingDropped_) {
            mapping = mapping == ColourMapping::ScaledShaded      ? ColourMapping::Scaled
                      : mapping == ColourMapping::EqualisedShaded ? ColourMapping::Equalised
                                                                  : ColourMapping::Unscaled;
        } else if (!ok) {
            return RenderStatus::ShadeReadFailed;
        } else {
            shades = shades_.data();
        }
    }
    // Reached only after the reads have succeeded, so a failed render leaves the caller's bitmap
    // as it was. shades is still null here when the mapping has no shading.
    dib.allocate(in.sampledCols, in.sampledRows);
    MappingParams p;
    p.mapping = mapping;
    p.min = in.min;
    p.max = in.max;
    p.palette = in.palette;
    p.n = in.n;
    colourBlock(viewGrid_.data(), shades, in.sampledCols, in.sampledRows, p, dib);
    return RenderStatus::Ok;
}

}  // namespace kuv
