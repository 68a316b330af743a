#pragma once
// The whole image at one pixel per cell, for printing and metafile export:
// a 24-bit bottom-up BGR bitmap in the caller's byte array.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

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

// The same picture by strips of rows, so that no caller holds the whole
// image: open() reads what the whole picture needs once (for equalisation
// the counts over every cell), then rows() fills any band of rows.
class PostImageStrips {
  public:
    PostImageStrips();
    ~PostImageStrips();
    PostImageStrips(const PostImageStrips&) = delete;
    PostImageStrips& operator=(const PostImageStrips&) = delete;

    // False after "File not read properly." (see postImage).
    bool open(const PostImageInput& in, const std::function<ShadeBuild()>& buildShades = {});
    // Fills image rows r0..r1 (0 = north) into `bytes` in the bitmap's own
    // order: memory row 0 holds image row r1, memory row r1 - r0 image row
    // r0, rows `stride` bytes apart. False after "File not read properly.".
    bool rows(int r0, int r1, std::uint8_t* bytes, std::size_t stride);
    int cols() const { return cols_; }
    int rowCount() const { return rows_; }

  private:
    struct Files;
    std::unique_ptr<Files> files_;
    PostImageInput in_;
    ColourMapping mapping_ = ColourMapping::Scaled;
    int n_ = 0;
    int cols_ = 0, rows_ = 0;
    std::vector<int> table_;
    std::vector<float> row_;
    std::vector<std::uint8_t> shadeRow_;
};

}  // namespace kuv
