/*
 * Brings the hillshade cache of a base image up to date. calcHillshade checks the base against the
 * window's size, then asks the registry whether the cache on disk still fits; if not, it reads the
 * whole base, computes and stretches the shades, writes them out and records what they were made
 * from. The shades themselves are not returned: the caller gets only the outcome and finds the
 * bytes at hillshadeCachePath.
 */
#include <fstream>

#include "display/hillshade.h"
#include "display/image_data.h"
#include "host/host.h"
#include "raster/atomic_file.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_names.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

fs::path hillshadeCachePath(const fs::path& baseHeaderPath) {
    fs::path data = dataPathOf(baseHeaderPath);
    // += appends to the file name itself, where /= would make "_HS" an entry in a folder.
    data += "_HS";
    return data;
}

HillshadeOutcome calcHillshade(const fs::path& baseHeaderPath, int cols, int rows, float gridRes,
                               int contrast) {
    Host& h = host();
    h.setStatus("Hillshading Image");
    // Shows the message, clears the status and supplies the return value, so that each refusal is
    // a single return statement.
    auto refuse = [&](const char* text) {
        h.message(MessageIcon::None, kTitleError, text);
        h.clearStatus();
        return HillshadeOutcome::Refused;
    };
    // Only an image pair can be a base: a composition from elsewhere cannot
    // make us write or delete files of any other name.
    if (baseHeaderPath.empty() || !hasExtension(baseHeaderPath, ".dep") ||
        !fileExists(baseHeaderPath) || fs::is_directory(baseHeaderPath))
        return refuse("Hillshading base does not exist.");
    ImageHeader base;
    if (!readHeader(baseHeaderPath, base) || base.cols != cols || base.rows != rows)
        return refuse("Hillshading base does not have the same dimensions as the image.");
    fs::path data = dataPathOf(baseHeaderPath);
    if (!fileExists(data) || fs::is_directory(data))
        return refuse("Hillshading base does not exist.");
    HillshadeCacheRegistry::Record record;
    record.contrast = contrast;
    // Taken before the data is read. If the base changes during the read, the recorded stamp is
    // already out of date and the next run computes again.
    record.base = stampOf(data);
    if (record.base.size < 0) return refuse(kFileNotReadProperly);

    // Widened before multiplying: 50000 × 50000 cells would overflow an int.
    const std::size_t cells = static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows);
    fs::path cache = hillshadeCachePath(baseHeaderPath);
    if (const auto* old = HillshadeCacheRegistry::instance().find(cache)) {
        // The size test covers a cache that was deleted (size -1) or cut short since it was
        // recorded.
        if (old->contrast == contrast && old->base == record.base &&
            stampOf(cache).size == static_cast<std::int64_t>(cells)) {
            h.clearStatus();
            return HillshadeOutcome::Reused;
        }
    }

    // One read of the base (4 bytes a cell) and the shades (1 byte a cell).
    std::vector<float> z;
    {
        // The inner block closes the base file before the long computation starts.
        ImageDataFile file;
        if (!file.open(data, cols, rows)) return refuse(kFileNotReadProperly);
        try {
            // A grid too large for memory ends as a refusal with a message, not as an exception in
            // the caller.
            z.resize(cells);
        } catch (const std::bad_alloc&) {
            return refuse(kFileNotReadProperly);
        }
        if (!file.readAll(z.data())) return refuse(kFileNotReadProperly);
    }
    std::vector<std::uint8_t> shades(cells, 0);
    int minRaw = 999, maxRaw = -1;
    computeRawShades(z.data(), cols, rows, gridRes, shades.data(), minRaw, maxRaw,
                     [&h](float f) { h.progress(f); });
    // clear() alone keeps the memory. At 10000 × 10000 cells the elevations take 400 MB against
    // 100 MB for the shades, and they are no longer needed.
    z.clear();
    z.shrink_to_fit();
    stretchShades(shades.data(), cells, contrast, minRaw, maxRaw);

    AtomicFile out(cache);
    out.stream().write(reinterpret_cast<const char*>(shades.data()),
                       static_cast<std::streamsize>(cells));
    // Recorded only after the commit succeeds, so a failed write leaves any earlier record as it
    // was.
    if (out.commit()) HillshadeCacheRegistry::instance().recordWrite(cache, record);
    h.clearStatus();
    return HillshadeOutcome::Computed;
}

}  // namespace kuv
