#pragma once
// An image's data file read row by row, north row first, for run procedures
// that need a row or a block of rows at a time: no image-sized grid, so a
// run over a large image costs a few rows of memory.

#include <cstddef>
#include <filesystem>
#include <vector>

#include "raster/input_file.h"

namespace kuv {

class ImageRows {
  public:
    // Opens the data file of `header` (dataPathOf) for `rows` × `cols`
    // values; a file that is missing or not exactly that long shows "File
    // not read." and returns false.
    bool open(const std::filesystem::path& header, int rows, int cols);
    // The next row (cols values), or nullptr after "File not read." when it
    // cannot be read.
    const float* next();
    // The next `count` rows into `out` (count × cols values); false after
    // "File not read." when they cannot be read.
    bool next(float* out, int count);

  private:
    FilePtr file_;
    std::vector<float> row_;
    std::size_t cols_ = 0;
};

}  // namespace kuv
