#pragma once
// An image's data file read row by row, north row first, for run procedures
// that need one row at a time (and may read the image again from the top):
// no image-sized grid, so a run over a large image costs a row of memory.

#include <filesystem>
#include <vector>

#include "raster/image_pair_writer.h"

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
    // Back to the north row; false after "File not read." when the file
    // cannot be wound back.
    bool rewind();

  private:
    detail::FilePtr file_;
    std::vector<float> row_;
};

}  // namespace kuv
