#pragma once
// The palette legend picture of the attributes panel and the palette
// manager's colour strip, as the bytes of a 24-bit Windows bitmap file
// (file header, information header, a 256-entry colour table of zeros,
// bottom-up pixel rows of blue, green, red). The bytes stay in memory; the
// windows load them as pictures.

#include <cstdint>
#include <optional>
#include <vector>

#include "display/palette.h"

namespace kuv {

// More unit steps than this are sampled evenly: the legend is stretched over
// a fixed box, so the picture is the same at any finer size.
inline constexpr int kLegendMaxRows = 4096;

// The legend of a palette with highest colour index `numColours`: five
// pixels wide, one row (16 bytes) per band, the bottom band first.
// Scaled: row r shows colour r, r = 0..numColours-1 (one row of colour 0
// when numColours is 0). Unscaled: one row per unit step from the minimum,
// row r in the colour the image window gives the value minimum + r; more
// than kLegendMaxRows steps give kLegendMaxRows rows, row i the step
// floor(i * steps / kLegendMaxRows). No value when unscaled and the
// minimum is not below the maximum (or either is not a finite number).
std::optional<std::vector<std::uint8_t>> legendBitmap(const PaletteColours& matPalette,
                                                      int numColours, bool scaled, float minimum,
                                                      float maximum);

// The band colours of that legend as palette indices, bottom first.
std::optional<std::vector<int>> legendRows(int numColours, bool scaled, float minimum,
                                           float maximum);

// The palette manager's strip: n pixels wide (column i in colour i), five
// rows, each row padded to a multiple of four bytes.
std::vector<std::uint8_t> paletteStripBitmap(const PaletteColours& matPalette, int n);

}  // namespace kuv
