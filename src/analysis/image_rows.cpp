/*
 * Streams an image's data file one row at a time through one reused buffer, and can return to the
 * top for another pass without opening the file again.
 */
#include "analysis/image_rows.h"

#include <cstdio>

#include "raster/image_header.h"

namespace kuv {

bool ImageRows::open(const std::filesystem::path& header, int rows, int cols) {
    file_ = detail::openDataFile(dataPathOf(header), rows, cols);
    if (!file_) {
        detail::reportReadFailure();
        return false;
    }
    row_.assign(static_cast<std::size_t>(cols), 0.0f);
    return true;
}

const float* ImageRows::next() {
    if (!file_ || std::fread(row_.data(), sizeof(float), row_.size(), file_.get()) != row_.size()) {
        detail::reportReadFailure();
        return nullptr;
    }
    // The next call overwrites these values, so earlier rows must be copied.
    return row_.data();
}

bool ImageRows::rewind() {
    if (!file_ || std::fseek(file_.get(), 0, SEEK_SET) != 0) {
        detail::reportReadFailure();
        return false;
    }
    return true;
}

}  // namespace kuv
