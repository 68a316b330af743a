#include "display/post_image.h"

#include <vector>

#include "host/host.h"
#include "raster/tool_input.h"

namespace kuv {

namespace {

bool refuse() {
    showFileNotReadProperly();
    return false;
}

ColourMapping unshaded(ColourMapping m) {
    switch (m) {
        case ColourMapping::ScaledShaded:
            return ColourMapping::Scaled;
        case ColourMapping::EqualisedShaded:
            return ColourMapping::Equalised;
        case ColourMapping::UnscaledShaded:
            return ColourMapping::Unscaled;
        default:
            return m;
    }
}

}  // namespace

bool postImage(const PostImageInput& in, std::uint8_t* bytes, std::size_t stride,
               const std::function<ShadeBuild()>& buildShades) {
    if (in.palette == nullptr || in.cols <= 0 || in.rows <= 0) return refuse();
    ImageDataFile data;
    if (!data.open(in.dataPath, in.cols, in.rows)) return refuse();
    ColourMapping mapping = in.mapping;
    CellFile shadeFile;
    if (isShaded(mapping)) {
        bool ok = shadeFile.open(in.shadeCachePath, in.cols, in.rows, 1, true);
        if (!ok && buildShades) {
            if (buildShades() == ShadeBuild::Refused)
                mapping = unshaded(mapping);
            else
                ok = shadeFile.open(in.shadeCachePath, in.cols, in.rows, 1, true);
        }
        if (isShaded(mapping) && !ok) return refuse();
    }
    const bool shaded = isShaded(mapping);
    const int n = std::min(in.n, in.palette->maxIndex());
    const std::size_t w = static_cast<std::size_t>(in.cols);
    std::vector<float> row(w);
    std::vector<std::uint8_t> shadeRow(shaded ? w : 0);

    MappingParams p;
    p.mapping = mapping;
    p.min = in.min;
    p.max = in.max;
    p.palette = in.palette;
    p.n = n;
    p.outputClamp = true;

    std::vector<int> table;
    const bool equalised =
        mapping == ColourMapping::Equalised || mapping == ColourMapping::EqualisedShaded;
    if (equalised) {
        if (n < 1) return refuse();
        ScaledMapping sm(in.min, in.max, n, n - 1);
        std::vector<std::uint64_t> counts(static_cast<std::size_t>(n), 0);
        for (int r = 0; r < in.rows; ++r) {
            if (!data.readSpan(r, 0, in.cols, row.data())) return refuse();
            for (std::size_t c = 0; c < w; ++c)
                ++counts[static_cast<std::size_t>(sm.index(row[c]))];
        }
        table = equalisationTable(counts, static_cast<std::uint64_t>(w) * in.rows, n);
    }

    const PaletteColours& pal = *in.palette;
    Dib line;
    line.allocate(in.cols, 1);
    for (int r = 0; r < in.rows; ++r) {
        if (!data.readSpan(r, 0, in.cols, row.data())) return refuse();
        if (shaded && !shadeFile.readSpan(r, 0, in.cols, shadeRow.data())) return refuse();
        std::uint8_t* out = bytes + static_cast<std::size_t>(in.rows - 1 - r) * stride;
        if (equalised) {
            ScaledMapping sm(in.min, in.max, n, n - 1);
            for (std::size_t c = 0; c < w; ++c) {
                int k = table[static_cast<std::size_t>(sm.index(row[c]))];
                std::uint8_t rr = pal.red(k), gg = pal.green(k), bb = pal.blue(k);
                if (shaded) {
                    rr = blendByte(rr, shadeRow[c]);
                    gg = blendByte(gg, shadeRow[c]);
                    bb = blendByte(bb, shadeRow[c]);
                }
                out[3 * c] = bb;
                out[3 * c + 1] = gg;
                out[3 * c + 2] = rr;
            }
        } else {
            colourBlock(row.data(), shaded ? shadeRow.data() : nullptr, in.cols, 1, p, line);
            std::copy(line.bits.begin(), line.bits.begin() + static_cast<std::ptrdiff_t>(3 * w),
                      out);
        }
    }
    return true;
}

}  // namespace kuv
