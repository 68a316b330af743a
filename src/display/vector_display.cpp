/*
 * Turns the typed file name and line width into values, and builds the standalone chart of a
 * vector file. standaloneChart reads the file one record at a time, picks each colour through
 * standaloneColourIndex and adds a circle or a polyline to the drawing it returns. Its size comes
 * from standaloneSize, which refuses extents that could not be divided by.
 */
#include "display/vector_display.h"

#include <cmath>
#include <utility>

#include "display/display_numbers.h"
#include "raster/image_names.h"

namespace kuv {

std::filesystem::path vectorDisplayPath(const std::string& text) {
    return resolveName(text, ".vtr");
}

std::optional<int> displayLineWidth(const std::string& text) {
    std::optional<double> v = display::parseDisplayNumber(text);
    if (!v) return std::nullopt;
    const double r = std::nearbyint(*v);
    // Tested after rounding: 255.5 becomes 256 and is refused, while -0.4 becomes zero and passes.
    // The negated form refuses NaN as well.
    if (!(r >= 0 && r <= 255)) return std::nullopt;
    return static_cast<int>(r);
}

std::string lineWidthText(std::optional<int> width) {
    return width ? std::to_string(*width) : std::string();
}

int standaloneColourIndex(double value, double lo, double hi, int maxRow) {
    if (hi == lo) hi = lo + 0.001;
    const double k = std::nearbyint(255.0 * (value - lo) / (hi - lo));
    // NaN and negative results take row 0. Comparing as double before the cast keeps huge values
    // out of the int: with lo 0, hi 10 and value 5, 127.5 rounds to 128, and a maxRow of 99 limits
    // it to 99.
    if (maxRow < 0 || !(k >= 0)) return 0;
    if (k > maxRow) return maxRow;
    return static_cast<int>(k);
}

std::optional<StandaloneSize> standaloneSize(const VectorFileHeader& h, double percent,
                                             double mainHeightTwips, double toolbarHeightTwips) {
    const double height = std::fabs(h.north - h.south), width = std::fabs(h.east - h.west);
    if (!(height > 0) || !(width > 0) || !std::isfinite(height) || !std::isfinite(width))
        return std::nullopt;
    StandaloneSize s;
    s.heightTwips = percent / 100.0 * (mainHeightTwips - toolbarHeightTwips);
    s.widthTwips = s.heightTwips * width / height;
    return s;
}

ChartDrawing standaloneChart(const std::filesystem::path& vectorPath, const StandaloneSize& size,
                             const PaletteColours* palette, int maxRow,
                             const StandaloneStyle& style) {
    ChartDrawing d;
    std::string name = vectorPath.filename().string();
    // Drops the last four characters whatever they are, so a name of four or fewer becomes empty.
    name.resize(name.size() >= 4 ? name.size() - 4 : 0);
    d.caption = name;
    d.widthTwips = static_cast<int>(std::lround(size.widthTwips));
    d.heightTwips = static_cast<int>(std::lround(size.heightTwips));

    VectorFileReader reader(vectorPath);
    // An unopened file still gives a chart with its caption and size, but no scale or shapes set
    // here.
    if (!reader.isOpen()) return d;
    const VectorFileHeader& h = reader.header();
    const double minX = h.minX(), minY = h.minY();
    const double maxY = std::max(h.north, h.south);
    d.scale = {minX, maxY, std::fabs(h.east - h.west), -std::fabs(h.north - h.south)};
    const double lo = h.minValue, hi = h.maxValue;
    const int width = style.lineWidth && *style.lineWidth > 0 ? *style.lineWidth : 1;
    const double radius = 2.0 * style.pointSize;
    // standaloneColourIndex returns at most maxRow, so this one check covers every palette row
    // read below. Without a usable palette, c keeps its default colour.
    const bool hasPalette = palette && maxRow >= 0 && palette->maxIndex() >= maxRow;

    VectorFeatureRecord rec;
    for (;;) {
        const VectorFileReader::Next next = reader.next(rec);
        if (next == VectorFileReader::Next::End) break;
        if (next == VectorFileReader::Next::Damaged) {
            showVectorFileDamaged(vectorPath, reader.damagedAt());
            break;
        }
        ChartColour c;
        if (hasPalette) {
            const int k = standaloneColourIndex(rec.value, lo, hi, maxRow);
            c = {palette->red(k), palette->green(k), palette->blue(k)};
        }
        const std::size_t n = rec.vertexCount();
        if (n == 1) {
            d.circle(minX + rec.vertices[0].x, minY + rec.vertices[0].y, radius, c);
        } else if (n > 1) {
            std::vector<ChartPoint> pts;
            pts.reserve(n);
            // Vertices are offsets from the extent's minimum corner, so minX and minY are added
            // back to match d.scale.
            for (const VectorVertex& v : rec.vertices) pts.push_back({minX + v.x, minY + v.y});
            d.polyline(std::move(pts), c, width);
        }
    }
    return d;
}

}  // namespace kuv
