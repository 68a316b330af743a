/*
 * Takes packed colour cells apart into three float grids with their ranges, and derives the header
 * path of each band.
 */
#include "raster/split_rgb.h"

#include <string>

#include "raster/number_text.h"

namespace kuv {

namespace fs = std::filesystem;

std::optional<std::array<ColourBand, 3>> splitPackedColours(
    const BorderedGrid& composite, const std::function<void(float)>& progress) {
    const int rows = composite.rows(), cols = composite.cols();
    std::array<ColourBand, 3> bands = {{{"_red", Grid<float>(1, cols, 1, rows)},
                                        {"_green", Grid<float>(1, cols, 1, rows)},
                                        {"_blue", Grid<float>(1, cols, 1, rows)}}};
    // These pointers only move forward, one cell per input cell, so each band fills in the order
    // the cells are visited, row by row.
    float* out[3] = {bands[0].cells.data(), bands[1].cells.data(), bands[2].cells.data()};
    for (int r = 1; r <= rows; ++r) {
        const float* in = composite.rowPtr(r) + 1;
        for (int c = 1; c <= cols; ++c, ++in) {
            const double rounded = roundHalfEven(static_cast<double>(*in));
            // NaN fails both comparisons, so the negated test refuses it too. The check must stay
            // before the cast, because converting a double outside the range to a 32-bit integer
            // is undefined.
            if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return std::nullopt;
            const auto packed = static_cast<std::int32_t>(rounded);
            // 197121 gives 1, 2 and 3 (1 + 512 + 196608). The bits above the lowest 24 are
            // dropped, so -1 gives 255 three times.
            const float value[3] = {static_cast<float>(packed & 255),
                                    static_cast<float>((packed & 65280) / 256),
                                    static_cast<float>((packed & 16711680) / 65536)};
            for (int b = 0; b < 3; ++b) {
                *out[b]++ = value[b];
                if (value[b] < bands[b].min) bands[b].min = value[b];
                if (value[b] > bands[b].max) bands[b].max = value[b];
            }
        }
        if (progress)
            progress(static_cast<float>(static_cast<double>(r) / static_cast<double>(rows)));
    }
    return bands;
}

fs::path bandHeaderPath(const fs::path& outHeader, const char* suffix) {
    const fs::path name = outHeader.filename();
    const fs::path extension = name.extension();
    // A name that is only a dot and letters counts as having no extension: ".dep" with "_red"
    // becomes ".dep_red.dep".
    const std::string bandName = extension.empty()
                                     ? name.string() + suffix + ".dep"
                                     : name.stem().string() + suffix + extension.string();
    fs::path band = outHeader;
    band.replace_filename(bandName);
    return band;
}

}  // namespace kuv
