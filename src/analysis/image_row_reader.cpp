/*
 * Streams an image's data file as floats in file order. A successful open comes first; after it
 * both forms of next advance the same file position, so single rows and blocks may be mixed.
 */
#include "analysis/image_row_reader.h"

#include <cstdio>

#include "raster/image_header.h"
#include "raster/image_pair_writer.h"
#include "raster/strip_reader.h"

namespace kuv {

bool ImageRows::open(const std::filesystem::path& header, int rows, int cols) {
    file_ = detail::openDataFile(dataPathOf(header), rows, cols);
    if (!file_) {
        detail::reportReadFailure();
        return false;
    }
    cols_ = static_cast<std::size_t>(cols);
    row_.assign(cols_, 0.0f);
    return true;
}

const float* ImageRows::next() {
    if (!file_ || std::fread(row_.data(), sizeof(float), row_.size(), file_.get()) != row_.size()) {
        detail::reportReadFailure();
        return nullptr;
    }
    // The pointer leads into row_, which the next single-row read overwrites.
    return row_.data();
}

bool ImageRows::next(float* out, int count) {
    const std::size_t n = cols_ * static_cast<std::size_t>(count);
    if (!file_ || std::fread(out, sizeof(float), n, file_.get()) != n) {
        detail::reportReadFailure();
        return false;
    }
    return true;
}

}  // namespace kuv
