#pragma once
// The whole image at one pixel per cell, for printing and metafile export:
// a 24-bit bottom-up BGR bitmap in the caller's byte array.

#include <cstdint>
#include <filesystem>
#include <functional>

#include "display/colour_mapping.h"
#include "display/view_render.h"

namespace kuv {

struct PostImageInput {
    std::filesystem::path dataPath;
    int cols = 0;
    int rows = 0;
    // outputMapping(): the unscaled mapping is never shaded here.
    ColourMapping mapping = ColourMapping::Scaled;
    float min = 0.0f;
    float max = 0.0f;
    const PaletteColours* palette = nullptr;
    int n = 0;
    std::filesystem::path shadeCachePath;
};

// Bytes per row of the caller's array: 4 × ((24 × cols + 31) \ 32).
inline std::size_t postImageStride(int cols) {
    return static_cast<std::size_t>(dibRowBytes(cols));
}

// Fills `bytes` (stride × rows, zeroed by the caller) with the picture:
// image row r at memory row rows - 1 - r, cell c at bytes 3c (blue), 3c + 1
// (green), 3c + 2 (red); padding bytes are not written. The scaled index is
// clamped to 0..n and equalisation counts every cell of the image. The file
// is read row by row (twice for equalisation), so only the caller's array
// grows with the image. A shaded mapping whose cache cannot be read asks
// `buildShades` once; a refusal draws the picture without shading.
// A data file or cache that cannot be read (missing, unreadable or short)
// shows "File not read properly." and returns false; the caller then
// outputs nothing.
bool postImage(const PostImageInput& in, std::uint8_t* bytes, std::size_t stride,
               const std::function<ShadeBuild()>& buildShades = {});

}  // namespace kuv
