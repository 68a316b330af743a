/*
 * Draws a colour-mapped image into a bottom-up BGR byte array, one data row at a time. open()
 * checks the input, opens the data and, for a shaded mapping, the shade cache; for equalised
 * mappings it also makes a first pass over the whole image to build table_. rows() needs a
 * successful open() before it; it reads the requested rows and colours them through table_ when
 * there is one, and through colourBlock otherwise. postImage runs the two in turn for the whole
 * picture.
 */
#include "display/post_image.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "host/host.h"
#include "raster/tool_input.h"

namespace kuv {

namespace {

bool refuse() {
    showFileNotReadProperly();
    return false;
}

// Applied when the shade build is refused, so the picture keeps its colour mapping and loses just
// the shading.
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

struct PostImageStrips::Files {
    ImageDataFile data;
    CellFile shade;
};

PostImageStrips::PostImageStrips() = default;
PostImageStrips::~PostImageStrips() = default;

bool PostImageStrips::open(const PostImageInput& in,
                           const std::function<ShadeBuild()>& buildShades) {
    // files_ is emptied first and set again just before the successful return, so after a failed
    // open() rows() refuses instead of drawing from half-set state.
    files_.reset();
    if (in.palette == nullptr || in.cols <= 0 || in.rows <= 0) return refuse();
    auto files = std::make_unique<Files>();
    if (!files->data.open(in.dataPath, in.cols, in.rows)) return refuse();
    ColourMapping mapping = in.mapping;
    if (isShaded(mapping)) {
        bool ok = files->shade.open(in.shadeCachePath, in.cols, in.rows, 1, true);
        if (!ok && buildShades) {
            if (buildShades() == ShadeBuild::Refused)
                mapping = unshaded(mapping);
            else
                ok = files->shade.open(in.shadeCachePath, in.cols, in.rows, 1, true);
        }
        if (isShaded(mapping) && !ok) return refuse();
    }
    // This copies the palette pointer, not the palette, so the palette must outlive the later
    // rows() calls.
    in_ = in;
    mapping_ = mapping;
    cols_ = in.cols;
    rows_ = in.rows;
    n_ = std::min(in.n, in.palette->maxIndex());
    const std::size_t w = static_cast<std::size_t>(in.cols);
    row_.assign(w, 0.0f);
    shadeRow_.assign(isShaded(mapping) ? w : 0, 0);
    table_.clear();
    if (mapping == ColourMapping::Equalised || mapping == ColourMapping::EqualisedShaded) {
        if (n_ < 1) return refuse();
        // The classes are counted once over the whole image, whatever
        // strips are asked for afterwards.
        ScaledMapping sm(in.min, in.max, n_, n_ - 1);
        std::vector<std::uint64_t> counts(static_cast<std::size_t>(n_), 0);
        for (int r = 0; r < in.rows; ++r) {
            if (!files->data.readSpan(r, 0, in.cols, row_.data())) return refuse();
            for (std::size_t c = 0; c < w; ++c)
                ++counts[static_cast<std::size_t>(sm.index(row_[c]))];
        }
        table_ = equalisationTable(counts, static_cast<std::uint64_t>(w) * in.rows, n_);
    }
    files_ = std::move(files);
    return true;
}

bool PostImageStrips::rows(int r0, int r1, std::uint8_t* bytes, std::size_t stride) {
    if (!files_ || r0 < 0 || r1 >= rows_ || r0 > r1) return refuse();
    const bool shaded = isShaded(mapping_);
    const bool equalised = !table_.empty();
    const std::size_t w = static_cast<std::size_t>(cols_);
    MappingParams p;
    p.mapping = mapping_;
    p.min = in_.min;
    p.max = in_.max;
    p.palette = in_.palette;
    p.n = n_;
    p.outputClamp = true;
    const PaletteColours& pal = *in_.palette;
    // For an equalised picture n_ is at least 1, so these are the same arguments as in open() and
    // a cell falls in the class it was counted in. The two max calls change something only when n_
    // is below 1.
    ScaledMapping sm(in_.min, in_.max, std::max(n_, 1), std::max(n_ - 1, 0));
    Dib line;
    line.allocate(cols_, 1);
    for (int r = r0; r <= r1; ++r) {
        // A failed read can leave earlier rows of the band already written in the caller's array.
        if (!files_->data.readSpan(r, 0, cols_, row_.data())) return refuse();
        if (shaded && !files_->shade.readSpan(r, 0, cols_, shadeRow_.data())) return refuse();
        // For the band 10..14, image row 10 goes to memory row 4 and image row 14 to memory row 0.
        std::uint8_t* out = bytes + static_cast<std::size_t>(r1 - r) * stride;
        if (equalised) {
            for (std::size_t c = 0; c < w; ++c) {
                int k = table_[static_cast<std::size_t>(sm.index(row_[c]))];
                std::uint8_t rr = pal.red(k), gg = pal.green(k), bb = pal.blue(k);
                if (shaded) {
                    rr = blendByte(rr, shadeRow_[c]);
                    gg = blendByte(gg, shadeRow_[c]);
                    bb = blendByte(bb, shadeRow_[c]);
                }
                out[3 * c] = bb;
                out[3 * c + 1] = gg;
                out[3 * c + 2] = rr;
            }
        } else {
            colourBlock(row_.data(), shaded ? shadeRow_.data() : nullptr, cols_, 1, p, line);
            // Only the colour bytes are copied: a row of 3 cells has 9, and the padding after them
            // in the caller's array stays as it was.
            std::copy(line.bits.begin(), line.bits.begin() + static_cast<std::ptrdiff_t>(3 * w),
                      out);
        }
    }
    return true;
}

bool postImage(const PostImageInput& in, std::uint8_t* bytes, std::size_t stride,
               const std::function<ShadeBuild()>& buildShades) {
    PostImageStrips strips;
    if (!strips.open(in, buildShades)) return false;
    return strips.rows(0, in.rows - 1, bytes, stride);
}

}  // namespace kuv
