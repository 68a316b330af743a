#pragma once
// Colour mappings from cell values to palette colours, and the 24-bit
// bottom-up BGR bitmap they are drawn into.

#include <cstdint>
#include <vector>

#include "display/palette.h"

namespace kuv {

// A 24-bit device-independent bitmap: `height` rows of `rowBytes` bytes,
// the first row in memory the bottom line of the picture; pixel i of a row
// is bytes 3i (blue), 3i + 1 (green), 3i + 2 (red); rows are padded with
// zeros to a multiple of 4 bytes.
struct Dib {
    int width = 0;
    int height = 0;
    int rowBytes = 0;
    std::vector<std::uint8_t> bits;

    void allocate(int w, int h);
    // The memory row holding picture line y (0 = top).
    std::uint8_t* line(int y) {
        return bits.data() + static_cast<std::size_t>(height - 1 - y) * rowBytes;
    }
    const std::uint8_t* line(int y) const {
        return bits.data() + static_cast<std::size_t>(height - 1 - y) * rowBytes;
    }
};

// Bytes per bitmap row: 4 × ((24 × width + 31) \ 32).
inline int dibRowBytes(int width) {
    return 4 * ((24 * width + 31) / 32);
}

enum class ColourMapping {
    Scaled,
    ScaledShaded,
    Equalised,
    EqualisedShaded,
    Packed,
    UnscaledShaded,
    Unscaled,
};

// The mapping of the screen: the first matching line of
//   hs 0 eq 0 scaled -> Scaled; hs 1 eq 0 scaled -> ScaledShaded;
//   hs 0 eq 1 scaled -> Equalised; hs 1 eq 1 scaled -> EqualisedShaded;
//   rgb -> Packed; hs 1 unscaled -> UnscaledShaded; else Unscaled.
ColourMapping screenMapping(bool hillshade, bool equalise, bool autoscale, bool packed);
// The whole-image picture for output: the same, except that the unscaled
// mapping is never shaded.
ColourMapping outputMapping(bool hillshade, bool equalise, bool autoscale, bool packed);

bool isShaded(ColourMapping m);

// The scaled mapping in single precision: s = n / (max - min),
// o = (min × n) / (max - min); index = v × s - o rounded half to even,
// clamped to 0..top (n - 1 on screen, n for output).
struct ScaledMapping {
    float s = 0.0f;
    float o = 0.0f;
    int top = 0;

    ScaledMapping(float min, float max, int n, int top);
    int index(float v) const;
};

// The unscaled mapping: index = v - min rounded half to even; 0 below min;
// max - min rounded above max; an index above n wraps modulo n (n stays n).
int unscaledIndex(float v, float min, float max, int n);

// The packed-colour mapping: v rounded half to even to a 32-bit integer,
// red = v AND 255, green = (v AND 65280) \ 256, blue = (v AND 16711680) \ 65536.
// Values that do not fit a 32-bit integer are black.
void packedColour(float v, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue);

// Histogram equalisation: from the class counts (classes 0..n-1 of the
// scaled mapping) over `cellCount` cells, the new palette index of every
// class (0..n). Cumulative counts are single precision; the target share
// cellCount / n is double precision.
std::vector<int> equalisationTable(const std::vector<std::uint64_t>& counts,
                                   std::uint64_t cellCount, int n);

// A palette byte darkened by a shade 0..100: byte × shade / 100 rounded
// half to even (shade in double precision).
std::uint8_t blendByte(std::uint8_t paletteByte, std::uint8_t shade);

// Everything a mapping needs besides the values.
struct MappingParams {
    ColourMapping mapping = ColourMapping::Scaled;
    float min = 0.0f;
    float max = 0.0f;
    const PaletteColours* palette = nullptr;
    // n: highest palette index in use (paletteMaxIndex).
    int n = 0;
    // True for the output picture: the scaled index is clamped to 0..n.
    bool outputClamp = false;
};

// Colours a block of width × height values (row-major, row 0 north) into
// `dib`, which must be width × height. `shades` holds one shade per value in
// the same layout, needed only for the shaded mappings.
void colourBlock(const float* values, const std::uint8_t* shades, int width, int height,
                 const MappingParams& params, Dib& dib);

}  // namespace kuv
