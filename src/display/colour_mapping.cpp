/*
 * Converts blocks of raster values into 24-bit pixels. The mapping choosers turn display options
 * into a ColourMapping, and colourBlock acts on it: each value becomes a palette index by scaling,
 * equalising or plain offset, or is split directly into colour bytes when packed. For shaded
 * mappings the palette colour is then darkened or lightened through a blend table built once and
 * shared by later calls. The Dib must already be allocated large enough, since colourBlock writes
 * through its row pointers without checking its size.
 */
#include "display/colour_mapping.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "display/display_numbers.h"

namespace kuv {

// Negative sizes count as zero. The buffer is refilled with zeros, so earlier pixels are lost. The
// product is formed in size_t because a large image could overflow int.
void Dib::allocate(int w, int h) {
    width = std::max(0, w);
    height = std::max(0, h);
    rowBytes = dibRowBytes(width);
    bits.assign(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(height), 0);
}

// Packed takes precedence over the rest, and equalise has an effect only together with autoscale.
ColourMapping screenMapping(bool hillshade, bool equalise, bool autoscale, bool packed) {
    if (!packed && autoscale) {
        if (!equalise) return hillshade ? ColourMapping::ScaledShaded : ColourMapping::Scaled;
        return hillshade ? ColourMapping::EqualisedShaded : ColourMapping::Equalised;
    }
    if (packed) return ColourMapping::Packed;
    return hillshade ? ColourMapping::UnscaledShaded : ColourMapping::Unscaled;
}

ColourMapping outputMapping(bool hillshade, bool equalise, bool autoscale, bool packed) {
    ColourMapping m = screenMapping(hillshade, equalise, autoscale, packed);
    // Output drops the shading of unscaled images; scaled and equalised ones keep theirs.
    return m == ColourMapping::UnscaledShaded ? ColourMapping::Unscaled : m;
}

bool isShaded(ColourMapping m) {
    return m == ColourMapping::ScaledShaded || m == ColourMapping::EqualisedShaded ||
           m == ColourMapping::UnscaledShaded;
}

// Precomputes index = v * s - o, which equals (v - min) * n / range. With min 100, max 300 and n
// 10, s is 0.05 and o is 5, so 200 maps to 5 and 300 to 10 before clamping. Flooring top at 0
// keeps the clamp range valid when n is 0.
ScaledMapping::ScaledMapping(float min, float max, int n, int top_) : top(std::max(0, top_)) {
    float range = max - min;
    float fn = static_cast<float>(n);
    s = fn / range;
    o = (min * fn) / range;
}

int ScaledMapping::index(float v) const {
    float k = v * s - o;
    return display::roundClamp(static_cast<double>(display::roundEven(k)), 0, top);
}

int unscaledIndex(float v, float min, float max, int n) {
    double k;
    if (v < min) {
        k = 0.0;
    } else if (v > max) {
        k = static_cast<double>(display::roundEven(max - min));
    } else {
        k = static_cast<double>(display::roundEven(v - min));
    }
    // Far outside any palette (or not a number): the first colour.
    if (!(k >= 0.0) || k > 2147483647.0) return 0;
    long long ki = static_cast<long long>(k);
    // Indices beyond n wrap, but n itself stays: with n = 10, 10 stays 10, 11 becomes 1, 20
    // becomes 0 and 25 becomes 5.
    if (n >= 1 && ki > n) ki -= (ki / n) * n;
    if (n < 1) ki = 0;
    return static_cast<int>(ki);
}

// Rounds to a whole number and takes red from the low byte, then green and blue. A float holds
// whole numbers exactly up to 16777216, enough for every 24-bit colour. NaN and values outside 32
// bits give black.
void packedColour(float v, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) {
    double r = std::nearbyint(static_cast<double>(v));
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) {
        red = green = blue = 0;
        return;
    }
    auto bitsOf = static_cast<std::uint32_t>(static_cast<std::int32_t>(r));
    red = static_cast<std::uint8_t>(bitsOf & 255u);
    green = static_cast<std::uint8_t>((bitsOf & 65280u) >> 8);
    blue = static_cast<std::uint8_t>((bitsOf & 16711680u) >> 16);
}

// Maps each old class to a new one by its cumulative count, in steps of cellCount / n. With counts
// 6, 1, 1, 2 and n = 5 the target is 2 and the sums are 6, 7, 8, 10. The first class steps by (6 -
// 2) / 2 = 2, the second by 1.5 rounded up to 2, the third by 0 and the last by 1, giving 2, 4, 4,
// 5.
std::vector<int> equalisationTable(const std::vector<std::uint64_t>& counts,
                                   std::uint64_t cellCount, int n) {
    std::vector<int> newIndex(counts.size(), 0);
    if (n < 1 || counts.empty()) return newIndex;
    double target = static_cast<double>(cellCount) / static_cast<double>(n);
    std::vector<float> cumulative(counts.size());
    cumulative[0] = static_cast<float>(counts[0]);
    for (std::size_t i = 1; i < counts.size(); ++i)
        cumulative[i] = static_cast<float>(counts[i]) + cumulative[i - 1];
    double threshold = target;
    long long k = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        double c = static_cast<double>(cumulative[i]);
        // The target test avoids dividing by zero when cellCount is 0; all classes then stay at 0.
        if (c >= threshold && target > 0.0) {
            double e = (c - threshold) / target;
            double step = std::nearbyint(e);
            // Together with nearbyint this rounds up: 2.25 goes to 2, then 3, while 1.5 already
            // went to 2.
            if (step < e) step += 1.0;
            k += static_cast<long long>(step);
            threshold = static_cast<double>(k) * target;
        }
        // The result can be n itself, one past the last old class when there are n of them, so the
        // palette needs an entry at n.
        newIndex[i] = static_cast<int>(std::clamp<long long>(k, 0, n));
    }
    return newIndex;
}

namespace {

// blend[shade][byte] for every shade byte; shades above 100 (a foreign
// cache) are clamped to 255 after rounding.
const std::array<std::array<std::uint8_t, 256>, 256>& blendTable() {
    static const auto table = [] {
        std::array<std::array<std::uint8_t, 256>, 256> t{};
        for (int s = 0; s < 256; ++s) {
            double shade = static_cast<double>(s) / 100.0;
            for (int b = 0; b < 256; ++b) {
                // Shade 100 leaves a byte unchanged. Under the default rounding mode halves go to
                // even: byte 201 at shade 50 is 100.5 and becomes 100.
                double v = std::nearbyint(static_cast<double>(b) * shade);
                t[s][b] = static_cast<std::uint8_t>(std::min(255.0, v));
            }
        }
        return t;
    }();
    return table;
}

}  // namespace

std::uint8_t blendByte(std::uint8_t paletteByte, std::uint8_t shade) {
    // The table is indexed by shade first, the reverse of the parameter order.
    return blendTable()[shade][paletteByte];
}

// Expects values, and shades when given, as width * height cells in row order. Null shades turn
// shading off even for a shaded mapping.
void colourBlock(const float* values, const std::uint8_t* shades, int width, int height,
                 const MappingParams& p, Dib& dib) {
    if (width <= 0 || height <= 0) return;
    // Dereferenced for every mapping, so a palette must be supplied even for Packed, which takes
    // no colour from it.
    const PaletteColours& pal = *p.palette;
    // Never index past the palette, whatever n says.
    int n = std::min(p.n, pal.maxIndex());
    if (n < 0) return;
    const bool shaded = isShaded(p.mapping) && shades != nullptr;
    const auto& blend = blendTable();
    auto put = [&](std::uint8_t* px, int k, std::size_t cell) {
        std::uint8_t r = pal.red(k), g = pal.green(k), b = pal.blue(k);
        if (shaded) {
            const auto& row = blend[shades[cell]];
            r = row[r];
            g = row[g];
            b = row[b];
        }
        // Pixels are stored blue, green, red.
        px[0] = b;
        px[1] = g;
        px[2] = r;
    };
    const std::size_t w = static_cast<std::size_t>(width);

    switch (p.mapping) {
        case ColourMapping::Scaled:
        case ColourMapping::ScaledShaded: {
            // outputClamp lets the maximum reach index n; otherwise it shares n - 1 with the class
            // below. With n = 10 the top value gets 10 or 9.
            ScaledMapping sm(p.min, p.max, n, p.outputClamp ? n : n - 1);
            for (int y = 0; y < height; ++y) {
                std::uint8_t* px = dib.line(y);
                const std::size_t base = static_cast<std::size_t>(y) * w;
                for (std::size_t x = 0; x < w; ++x, px += 3)
                    put(px, sm.index(values[base + x]), base + x);
            }
            break;
        }
        case ColourMapping::Equalised:
        case ColourMapping::EqualisedShaded: {
            // With no classes counts would be empty and the increment below would write outside
            // it.
            if (n < 1) break;
            ScaledMapping sm(p.min, p.max, n, n - 1);
            std::vector<int> cls(w * static_cast<std::size_t>(height));
            std::vector<std::uint64_t> counts(static_cast<std::size_t>(n), 0);
            for (std::size_t i = 0; i < cls.size(); ++i) {
                cls[i] = sm.index(values[i]);
                ++counts[static_cast<std::size_t>(cls[i])];
            }
            // Equalisation covers just the cells of this call, so colouring an image in separate
            // pieces would give each piece its own table.
            std::vector<int> table = equalisationTable(counts, cls.size(), n);
            for (int y = 0; y < height; ++y) {
                std::uint8_t* px = dib.line(y);
                const std::size_t base = static_cast<std::size_t>(y) * w;
                for (std::size_t x = 0; x < w; ++x, px += 3)
                    put(px, table[static_cast<std::size_t>(cls[base + x])], base + x);
            }
            break;
        }
        case ColourMapping::Packed: {
            for (int y = 0; y < height; ++y) {
                std::uint8_t* px = dib.line(y);
                const std::size_t base = static_cast<std::size_t>(y) * w;
                // The arguments run from px[2] down to px[0] because packedColour returns red
                // first.
                for (std::size_t x = 0; x < w; ++x, px += 3)
                    packedColour(values[base + x], px[2], px[1], px[0]);
            }
            break;
        }
        case ColourMapping::Unscaled:
        case ColourMapping::UnscaledShaded: {
            for (int y = 0; y < height; ++y) {
                std::uint8_t* px = dib.line(y);
                const std::size_t base = static_cast<std::size_t>(y) * w;
                for (std::size_t x = 0; x < w; ++x, px += 3)
                    put(px, unscaledIndex(values[base + x], p.min, p.max, n), base + x);
            }
            break;
        }
    }
}

}  // namespace kuv
